// The UI system's ties to the window and input modules: the overlay that draws the canvases,
// the window size, the pointers read from Input each frame, and scripted clicks by path.
#include "engine/core/Runtime.h"
#include "engine/input/InputSystem.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UIAtlas.h"
#include "engine/ui/UIRenderer.h"
#include "engine/ui/UISystem.h"

namespace engine {

// The renderer (a later, higher-priority subsystem) is torn down before this one and takes
// the overlay with it; input outlives us, so its resolver is withdrawn here.
UISystem::~UISystem() {
    if (inputHooked_)
        if (auto* input = GetRuntime().Find<InputSystem>()) input->SetPathResolver({});
}

void UISystem::HookRenderer() {
    Runtime& rt = GetRuntime();
    if (auto* renderer = rt.Find<Renderer>()) {
        if (!rendererHooked_) {
            overlayToken_ = renderer->AddOverlay(100, [this](int w, int h) { Draw(w, h); });
            rendererHooked_ = true;
        }
        int w = 0, h = 0;
        if (renderer->ViewSize(w, h)) SetScreenSize(w, h);
        // A platform that knows the screen's safe area (a browser) says it; the others keep
        // the insets that follow the window's aspect.
        if (Window* window = renderer->GetWindow()) {
            SafeAreaInsets insets;
            if (window->ReportedSafeArea(insets.left, insets.right, insets.top, insets.bottom))
                SetSafeAreaInsets(insets);
        }
    }
    if (auto* input = rt.Find<InputSystem>()) {
        if (!inputHooked_) {
            input->SetPathResolver(
                [this](const std::string& path) { return ScreenCenterOf(path); });
            inputHooked_ = true;
        }
        Vector2 size = input->ScreenSize();
        if (!rt.Find<Renderer>() && size.x > 0 && size.y > 0)
            SetScreenSize(static_cast<int>(size.x), static_cast<int>(size.y));
    }
}

// Fingers when there are any (the first finger also drives mouse button 0, which must not
// count twice); otherwise the mouse, which also hovers when there is one: without a mouse
// nothing hovers (a lifted finger is nowhere), and no hover test runs every frame.
void UISystem::ReadInput() {
    releaseTakenByUI_ = false;
    auto* input = GetRuntime().Find<InputSystem>();
    if (!input) return;
    const auto& touches = input->Touches();
    if (!touches.empty()) {
        for (const Touch& t : touches) {
            switch (t.phase) {
                case TouchPhase::Began:
                    PointerDown(t.fingerId, t.position);
                    break;
                case TouchPhase::Moved:
                case TouchPhase::Stationary:
                    PointerMove(t.fingerId, t.position);
                    break;
                case TouchPhase::Ended:
                    // A finger that landed and lifted within one frame is a whole tap.
                    if (!IsPointerDown(t.fingerId)) PointerDown(t.fingerId, t.position);
                    PointerUp(t.fingerId, t.position);
                    break;
                case TouchPhase::Canceled:
                    PointerCancel(t.fingerId);
                    break;
            }
        }
        return;
    }
    // Both edges can fall into one frame: a quick click (down, then up: not held now) or a
    // quick re-press (up, then down: held now). Each is applied in the order it happened.
    Vector2 mouse = input->MousePosition();
    const bool pressed = input->GetMouseButtonDown(0), released = input->GetMouseButtonUp(0);
    if (pressed && released && input->GetMouseButton(0)) {
        PointerUp(-1, mouse);
        PointerDown(-1, mouse);
    } else if (pressed && released) {
        PointerDown(-1, mouse);
        PointerUp(-1, mouse);
    } else if (pressed) {
        PointerDown(-1, mouse);
    } else if (released) {
        PointerUp(-1, mouse);
    } else if (input->HasMouse()) {
        PointerMove(-1, mouse);
    }
}

}  // namespace engine
