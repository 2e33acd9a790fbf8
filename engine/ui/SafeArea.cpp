/*
 * Turns the window's safe or play rectangle, in pixels, into anchor fractions on Awake and again
 * on each LateUpdate, so the panel follows when those rectangles change.
 */
#include "engine/ui/SafeArea.h"

#include "engine/core/Reflection.h"
#include "engine/core/Runtime.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"

namespace engine {

void SafeArea::Apply() {
    auto* rt = GetComponent<RectTransform>();
    Runtime* runtime = Runtime::Current();
    if (!rt || !runtime) return;
    UISystem& ui = runtime->Get<UISystem>();
    float w = static_cast<float>(ui.ScreenWidth()), h = static_cast<float>(ui.ScreenHeight());
    if (w <= 0 || h <= 0) return;
    const Rect safe = aboveBanner ? ui.PlayRect() : ui.SafeRect();
    // In a window 1000 wide, a safe area from x 50 to 950 gives anchors 0.05 and 0.95.
    rt->anchorMin = {safe.xMin() / w, safe.yMin() / h};
    rt->anchorMax = {safe.xMax() / w, safe.yMax() / h};
    rt->sizeDelta = {0, 0};
    rt->SetAnchoredPosition({0, 0});
}

void SafeArea::Reflect(FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("aboveBanner", aboveBanner);
}

TIPTOE_COMPONENT(SafeArea);

}  // namespace engine
