/*
 * Show activates the overlay and takes the pause, Update counts down, and Close reports the
 * outcome and deactivates the object. The pause is given back in OnDisable rather than in Close,
 * so it also ends when other code deactivates the object. The timer keeps its value after counting
 * stops, because Close judges the result by it.
 */
#include "game/ads/DummyAd.h"

#include <string>

#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Text.h"

namespace game {

TIPTOE_COMPONENT(DummyAd);
TIPTOE_METHOD(DummyAd, Close);

void DummyAd::Reflect(engine::FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("timer", timer);
    v("lblTimer", lblTimer);
    v("onClose", onClose);
}

namespace {
void ShowLabel(engine::Text* label, bool on) {
    if (label) label->GetSceneObject()->SetActive(on);
}
}  // namespace

void DummyAd::Show(float t) {
    GetSceneObject()->SetActive(true);
    pause_.Hold(true);
    timer = t;
    ShowLabel(lblTimer.Get(), false);
    counting_ = t > 0;
    if (!counting_) return;
    ShowLabel(lblTimer.Get(), true);
    // The cast drops the fraction: 5 seconds shows 5, then 4 once a frame has passed, and 0 during
    // the last second.
    if (lblTimer) lblTimer->text = std::to_string(static_cast<int>(timer));
}

void DummyAd::Update() {
    if (!counting_) return;
    timer -= engine::Time::UnscaledDeltaTime();
    if (timer > 0) {
        if (lblTimer) lblTimer->text = std::to_string(static_cast<int>(timer));
        return;
    }
    counting_ = false;
    ShowLabel(lblTimer.Get(), false);
}

void DummyAd::Close() {
    const bool watched = timer <= 0;
    counting_ = false;
    onClose.Invoke(engine::Value(watched));
    onCloseListeners.Invoke(watched);
    GetSceneObject()->SetActive(false);
}

void DummyAd::OnDisable() {
    pause_.Hold(false);
}

}  // namespace game
