#include "game/screens/PanelAnimation.h"

#include <algorithm>

#include "engine/core/Reaction.h"
#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/ui/CanvasGroup.h"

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
    time_ = 0;
    Apply(0);
}

// Leaves the panel whole, so that switching it on again without this component looks right.
void PanelAnimation::OnDisable() {
    hiding_ = false;
    Apply(1);
}

void PanelAnimation::Hide() {
    if (!GetSceneObject()->ActiveInHierarchy() || hiding_) return;
    hiding_ = true;
    time_ = 0;
}

void PanelAnimation::Update() {
    if (time_ >= duration && !hiding_) return;
    time_ += engine::Time::UnscaledDeltaTime();
    const float t = duration > 0 ? std::min(1.f, time_ / duration) : 1.f;
    if (!hiding_) return Apply(t);
    Apply(1 - t);
    if (t >= 1) GetSceneObject()->SetActive(false);
}

void PanelAnimation::Apply(float shown) {
    auto* group = GetComponent<engine::CanvasGroup>();
    if (!group) group = GetSceneObject()->AddComponent<engine::CanvasGroup>();
    group->alpha = shown;
    // Ease out: quick at first, settling at the end.
    const float eased = 1 - (1 - shown) * (1 - shown);
    const float s = startScale + (1 - startScale) * eased;
    GetTransform()->SetLocalScale({s, s, 1});
}

}  // namespace game
