/*
 * Ties the pause screen to the engine's pause. The listener registered in Awake shows the panel
 * when a pause begins with the application away and hides it when the pause ends; Resume asks the
 * engine to lift the pause, and OnDestroy undoes what Awake set up.
 */
#include "game/screens/PausePanel.h"

#include "engine/core/GamePause.h"
#include "engine/core/Reaction.h"
#include "engine/core/Reflection.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "game/screens/PanelAnimation.h"
#include "game/shop/ShopPanel.h"

namespace game {

TIPTOE_COMPONENT(PausePanel);
TIPTOE_METHOD(PausePanel, Resume);

namespace {
engine::GamePause* Pause() {
    engine::Runtime* rt = engine::Runtime::Current();
    return rt ? &rt->GetPause() : nullptr;
}

// A panel with a PanelAnimation fades out and switches itself off at the end; one without goes at
// once.
void Hide(engine::SceneObject* panel) {
    if (!panel || !panel->ActiveSelf()) return;
    if (auto* anim = panel->GetComponent<PanelAnimation>())
        anim->Hide();
    else
        panel->SetActive(false);
}
}  // namespace

void PausePanel::Reflect(engine::FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("panel", panel);
}

void PausePanel::Awake() {
    engine::GamePause* pause = Pause();
    if (!pause) return;
    pause->SetHoldOnReturn(true);
    // The listener captures a Ref and looks the panel up on each call, instead of holding a bare
    // pointer.
    engine::Ref<PausePanel> self(this);
    listenerToken_ = pause->AddListener([self](bool paused) {
        if (PausePanel* p = self.Get()) p->OnPauseChanged(paused);
    });
}

void PausePanel::OnDestroy() {
    engine::GamePause* pause = Pause();
    // A token of 0 means that no listener is registered.
    if (!pause || !listenerToken_) return;
    pause->RemoveListener(listenerToken_);
    pause->SetHoldOnReturn(false);
    listenerToken_ = 0;
}

void PausePanel::OnPauseChanged(bool paused) {
    engine::GamePause* pause = Pause();
    if (!paused) return Hide(panel.Get());
    // A pause begun with the application in front does not bring up this panel.
    if (!pause || !pause->IsApplicationAway()) return;
    if (panel) panel->SetActive(true);
    // A phone may end the app without another word once it is in the background: the shop's
    // balance and ownership are stored now (progress and switches are stored when they change).
    if (ShopPanel* shop = ShopPanel::Instance()) shop->Save();
}

void PausePanel::Resume() {
    engine::GamePause* pause = Pause();
    if (pause) pause->Resume();
    // If the engine is still paused after the request, the panel stays up.
    if (!pause || !pause->IsPaused()) Hide(panel.Get());
}

}  // namespace game
