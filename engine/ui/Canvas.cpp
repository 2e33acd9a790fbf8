/*
 * Turns a window size into the scale, size and position of a canvas root. Awake makes sure a
 * RectTransform exists, and OnEnable then takes the screen size from the UI system and passes it
 * to Refresh. Refresh stores the scale that the reference resolution and match mode give, and
 * writes it into the transform.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"

namespace engine {

float Canvas::ScaleFor(int screenWidth, int screenHeight) const {
    // A degenerate size gives 1, so Refresh never divides by zero and the logarithms below get
    // positive ratios.
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screenWidth <= 0 ||
        screenHeight <= 0)
        return 1;
    float rw = screenWidth / referenceResolution.x;
    float rh = screenHeight / referenceResolution.y;
    switch (screenMatchMode) {
        case ScaleMode::Shrink:
            return std::min(rw, rh);
        case ScaleMode::Expand:
            return std::max(rw, rh);
        case ScaleMode::MatchWidthOrHeight: {
            // Blended in log space, so a match of 0.5 treats doubling and halving alike.
            float m = math::Clamp01(matchWidthOrHeight);
            // Ratios 0.5 and 1 with m = 0.5 give 2^-0.5, about 0.71.
            return std::exp2(std::log2(rw) * (1 - m) + std::log2(rh) * m);
        }
    }
    return 1;
}

RectTransform* Canvas::GetRectTransform() const {
    return GetComponent<RectTransform>();
}

void Canvas::Refresh(int screenWidth, int screenHeight) {
    RectTransform* rt = GetRectTransform();
    if (!rt) return;
    scaleFactor_ = ScaleFor(screenWidth, screenHeight);
    rt->isCanvasRoot_ = true;
    rt->anchorMin = rt->anchorMax = rt->pivot = {0.5f, 0.5f};
    rt->anchoredPosition = {0, 0};
    // Dividing by the scale cancels the local scale set below. With a 1080 x 1920 reference, a 540
    // x 1200 window shrinks by 0.5 and the root becomes 1080 x 2400 units.
    rt->sizeDelta = {screenWidth / scaleFactor_, screenHeight / scaleFactor_};
    Transform* t = GetTransform();
    t->SetLocalScale({scaleFactor_, scaleFactor_, 1});
    t->SetRotation(math::Identity());
    t->SetPosition({screenWidth * 0.5f, screenHeight * 0.5f, 0});
}

void Canvas::Awake() {
    if (!GetRectTransform()) GetSceneObject()->AddComponent<RectTransform>();
}

void Canvas::OnEnable() {
    if (Runtime* rt = Runtime::Current()) {
        UISystem& ui = rt->Get<UISystem>();
        Refresh(ui.ScreenWidth(), ui.ScreenHeight());
    }
}

void Canvas::OnDisable() {}

void Canvas::Reflect(FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("referenceResolution", referenceResolution);
    v("screenMatchMode", screenMatchMode);
    v("matchWidthOrHeight", matchWidthOrHeight);
    v("sortOrder", sortOrder);
}

TIPTOE_COMPONENT(Canvas);

}  // namespace engine
