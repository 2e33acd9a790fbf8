/*
 * Switches one life icon between lit and unlit: each call first runs the matching reaction, then
 * sets the animator's bool, a step left out when no animator is assigned.
 */
#include "game/screens/LivePanel.h"

#include "engine/anim/Animator.h"
#include "engine/core/Reflection.h"

namespace game {

TIPTOE_COMPONENT(LivePanel);

void LivePanel::Reflect(engine::FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("onActivate", onActivate);
    v("onDisactivate", onDisactivate);
    v("animator", animator);
}

void LivePanel::Activate() {
    onActivate.Invoke();
    if (animator) animator->SetBool("Active", true);
}

void LivePanel::Disactivate() {
    onDisactivate.Invoke();
    if (animator) animator->SetBool("Active", false);
}

}  // namespace game
