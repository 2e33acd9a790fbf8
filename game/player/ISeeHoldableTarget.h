#pragma once

namespace game {

class HoldableObject;

// Something that can tell which object it would act on right now (what a holder would pick
// up, where a releaser would install).
class ISeeHoldableTarget {
public:
    virtual ~ISeeHoldableTarget() = default;
    virtual HoldableObject* GetTarget() = 0;
};

}  // namespace game
