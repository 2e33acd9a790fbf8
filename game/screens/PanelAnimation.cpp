#include "game/screens/PanelAnimation.h"

#include <algorithm>

#include "engine/core/Reaction.h"
#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/ui/CanvasGroup.h"
#include "game/core/PlayerSettings.h"

namespace game {

TIPTOE_COMPONENT(PanelAnimation);
TIPTOE_METHOD(PanelAnimation, Hide);

void PanelAnimation::Reflect(engine::FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("duration", duration);
    v("startScale", startScale);
}

void PanelAnimation::OnEnable() {
    hiding_ = false;
    shown_ = 0;
    Apply(0);
}

// Leaves the panel whole, so that switching it on again without this component looks right.
void PanelAnimation::OnDisable() {
    hiding_ = false;
    Apply(1);
}

void PanelAnimation::Hide() {
    if (!GetSceneObject()->ActiveInHierarchy()) return;
    hiding_ = true;
}

// A hide that comes while the panel still fades in starts from where the fade has got to.
void PanelAnimation::Update() {
    if (!hiding_ && shown_ >= 1) return;
    const float step = duration > 0 ? engine::Time::UnscaledDeltaTime() / duration : 1.f;
    shown_ = std::clamp(shown_ + (hiding_ ? -step : step), 0.f, 1.f);
    Apply(shown_);
    if (hiding_ && shown_ <= 0) GetSceneObject()->SetActive(false);
}

void PanelAnimation::Apply(float shown) {
    auto* group = GetComponent<engine::CanvasGroup>();
    if (!group) group = GetSceneObject()->AddComponent<engine::CanvasGroup>();
    group->alpha = shown;
    // Ease out: quick at first, settling at the end. Reduced motion only fades.
    const float eased = 1 - (1 - shown) * (1 - shown);
    const float s = PlayerSettings::ReducedMotion() ? 1.f : startScale + (1 - startScale) * eased;
    GetTransform()->SetLocalScale({s, s, 1});
}

}  // namespace game
