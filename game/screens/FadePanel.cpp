/*
 * Turns animation events, which arrive as plain names, into calls of the matching handler; the
 * comparison is exact and case-sensitive, and other names are ignored.
 */
#include "game/screens/FadePanel.h"

#include "engine/core/Reaction.h"
#include "engine/core/Reflection.h"

namespace game {

TIPTOE_COMPONENT(FadePanel);
TIPTOE_METHOD(FadePanel, OnFadeIn);
TIPTOE_METHOD(FadePanel, OnFadeOut);

void FadePanel::Reflect(engine::FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("onFadeIn", onFadeIn);
    v("onFadeOut", onFadeOut);
}

void FadePanel::OnAnimationEvent(const std::string& name) {
    if (name == "OnFadeIn")
        OnFadeIn();
    else if (name == "OnFadeOut")
        OnFadeOut();
}

}  // namespace game
