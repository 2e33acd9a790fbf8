#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace game {

class HoldableObject;
class Holder;

// The player's tap: a released mouse button or finger (or a press of the space key, counted on
// its down edge: holding it is one press) makes the holder pick up (the object its highlight
// shows) or put down. A release that belonged to a UI control (a button, a
// scroll view) is not a tap, and nothing is taken while the game is paused. Stops listening
// for good once the level is won.
class HoldController : public engine::Behaviour {
public:
    Holder* GetHolder() const { return holder_.Get(); }

    void Awake() override;
    void OnDisable() override;
    void Update() override;

private:
    static bool Tapped();
    HoldableObject* ShownTarget() const;
    void OnWin();

    engine::Ref<Holder> holder_;
    bool listening_ = false;
};

}  // namespace game
