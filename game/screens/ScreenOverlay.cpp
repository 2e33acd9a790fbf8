/*
 * Shows a vignette while the current character is knocked down. Awake subscribes Init to the
 * level-loaded event, Init moves the two knock-down listeners over to the new character, and these
 * call Activate and Disactivate. The animator's "Active" flag doubles as the record of whether the
 * overlay is up, which Start and Init read back.
 */
#include "game/screens/ScreenOverlay.h"

#include "engine/anim/Animator.h"
#include "engine/core/Reaction.h"
#include "engine/core/Reflection.h"
#include "engine/ui/Graphic.h"
#include "game/core/EventManager.h"
#include "game/core/Events.h"
#include "game/level/GameController.h"
#include "game/player/Character.h"
#include "game/player/CharacterMover.h"

namespace game {

TIPTOE_COMPONENT(ScreenOverlay);
TIPTOE_METHOD(ScreenOverlay, Activate);
TIPTOE_METHOD(ScreenOverlay, Disactivate);
TIPTOE_METHOD(ScreenOverlay, Disable);

void ScreenOverlay::Reflect(engine::FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("anim", anim);
    v("vignette", vignette);
    v("fadeInTime", fadeInTime);
    v("fadeOutTime", fadeOutTime);
    v("onActivate", onActivate);
    v("onDisable", onDisable);
}

void ScreenOverlay::Awake() {
    if (EventManager* bus = EventManager::Instance())
        bus->AddListener(events::OnLevelLoaded, {this, &ScreenOverlay::Init});
}

void ScreenOverlay::Start() {
    // Zero seconds, so the vignette does not visibly fade away as the scene opens.
    if (!anim || !anim->GetBool("Active")) FadeVignette(0, 0);
}

void ScreenOverlay::FadeVignette(float alpha, float seconds) {
    if (vignette) vignette->CrossFadeColor({1, 1, 1, alpha}, seconds, false, true);
}

void ScreenOverlay::Init() {
    GameController* gc = GameController::Instance();
    Character* player =
        gc && gc->CurrentCharacterMover ? gc->CurrentCharacterMover->GetCharacter() : nullptr;
    // The old character must let go first, or its knock-downs would go on driving the overlay.
    if (connected_ && connected_.Get() != player) {
        connected_->onKnockDown.RemoveListener({this, &ScreenOverlay::Activate});
        connected_->onOutFromKnockDown.RemoveListener({this, &ScreenOverlay::Disactivate});
    }
    if (anim && anim->GetBool("Active")) Disactivate();
    // Leaving here for the same character keeps a repeated Init from adding the listeners twice,
    // which would run Activate twice per knock-down.
    if (!player || connected_.Get() == player) return;
    connected_ = player;
    player->onKnockDown.AddListener({this, &ScreenOverlay::Activate});
    player->onOutFromKnockDown.AddListener({this, &ScreenOverlay::Disactivate});
}

void ScreenOverlay::Activate() {
    if (anim) anim->SetBool("Active", true);
    FadeVignette(1, fadeInTime);
    onActivate.Invoke();
}

void ScreenOverlay::Disactivate() {
    if (anim) anim->SetBool("Active", false);
    FadeVignette(0, fadeOutTime);
}

void ScreenOverlay::Disable() {
    Disactivate();
    onDisable.Invoke();
}

}  // namespace game
