/*
 * Shows a line of text from a callback in a label at the top of the screen. Create builds a root
 * object with the canvas and this component, and a child with the label, which starts inactive.
 * Update switches only the child, so the root stays active and can still react to the key that
 * brings the label back.
 */
#include "apps/tiptoe/StatsOverlay.h"

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace tiptoe {

StatsOverlay* StatsOverlay::Create(std::function<std::string()> line) {
    engine::SceneObject* root = engine::SceneObject::Create("StatsOverlay");
    root->AddComponent<engine::Canvas>()->sortOrder = 30000;  // above every screen
    engine::SceneObject* panel = engine::SceneObject::Create("Label", root->GetTransform());
    auto* rect = panel->AddComponent<engine::RectTransform>();
    // Anchored along the parent's top edge at full width; the width of -24 and the offset of 12
    // leave a margin of 12 on both sides.
    rect->anchorMin = {0, 1};
    rect->anchorMax = {1, 1};
    rect->pivot = {0, 1};
    rect->sizeDelta = {-24, 120};
    rect->SetAnchoredPosition({12, -12});
    auto* text = panel->AddComponent<engine::Text>();
    text->fontSize = 30;
    text->color = {1, 1, 0.6f, 1};
    text->raycastTarget = false;
    panel->SetActive(false);
    auto* overlay = root->AddComponent<StatsOverlay>();
    // Kept across scene loads, so whatever the callable refers to must still exist whenever Update
    // runs.
    overlay->line_ = std::move(line);
    overlay->label_ = text;
    engine::DontDestroyOnLoad(root);
    return overlay;
}

bool StatsOverlay::IsShown() const {
    return label_ && label_->GetSceneObject()->ActiveSelf();
}

void StatsOverlay::Update() {
    if (!label_) return;
    if (engine::Input::GetKeyDown(engine::KeyCode::F3))
        label_->GetSceneObject()->SetActive(!IsShown());
    // The callback is asked for text only while the label is shown.
    if (IsShown() && line_) label_->text = line_();
}

}  // namespace tiptoe
