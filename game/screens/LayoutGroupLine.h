#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class LayoutGroup;
}

namespace game {

// A line that joins the first and the last child of a row of icons (the mission steps): every
// frame its width becomes the horizontal distance between the two.
class LayoutGroupLine : public engine::Behaviour {
public:
    engine::Ref<engine::LayoutGroup> group;

    void Reflect(engine::FieldVisitor& v) override;
    void Update() override;
};

}  // namespace game
