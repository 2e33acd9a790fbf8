/*
 * Gathers DOM events through callbacks on the canvas, window and document, and replays them in
 * order when PumpEvents runs. The callbacks are free functions that get the InputSystem as their
 * user pointer; those for touch, mouse and keys only queue, with positions already converted by
 * CanvasScale. Visibility and focus changes bypass the queue and act on the Runtime at once,
 * discarding queued events when the page is hidden or loses focus. What a callback returns tells
 * the browser whether to suppress its default action.
 */
#include <emscripten/html5.h>

#include "engine/core/Runtime.h"
#include "engine/input/InputSystem.h"

// The browser's input: the page's touch, mouse and keyboard events, queued as they come
// (between frames) and applied at the start of the next frame. Touches on the canvas are the
// game's alone: the page neither scrolls nor zooms under them, and the browser makes no mouse
// events of them.

namespace engine {

namespace {
constexpr const char* kCanvas = "#canvas";

// CSS pixels on the canvas (origin top left) to drawable pixels (origin bottom left).
struct CanvasScale {
    double sx = 1, sy = 1, cssHeight = 0;
    CanvasScale() {
        double cssWidth = 0;
        int width = 0, height = 0;
        emscripten_get_element_css_size(kCanvas, &cssWidth, &cssHeight);
        emscripten_get_canvas_element_size(kCanvas, &width, &height);
        // A canvas with no layout size keeps a scale of 1 instead of dividing by zero.
        if (cssWidth > 0 && cssHeight > 0) sx = width / cssWidth, sy = height / cssHeight;
    }
    // With a canvas of 400x300 CSS pixels and 800x600 drawable ones, sx and sy are 2: the point
    // (100, 50) becomes (200, (300 - 50) * 2) = (200, 500).
    Vector2 ToPixels(long x, long y) const {
        return {static_cast<float>(static_cast<double>(x) * sx),
                static_cast<float>((cssHeight - static_cast<double>(y)) * sy)};
    }
};

EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void* self) {
    using Kind = InputSystem::PageEvent::Kind;
    auto* input = static_cast<InputSystem*>(self);
    const CanvasScale scale;
    Kind kind = Kind::FingerMove;
    if (type == EMSCRIPTEN_EVENT_TOUCHSTART) kind = Kind::FingerDown;
    if (type == EMSCRIPTEN_EVENT_TOUCHEND) kind = Kind::FingerUp;
    if (type == EMSCRIPTEN_EVENT_TOUCHCANCEL) kind = Kind::FingerCancel;
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        // The event also lists fingers that did nothing. Without this check, lifting one finger
        // would queue a FingerUp for the others still on the canvas.
        if (!t.isChanged) continue;
        input->QueuePageEvent({.kind = kind,
                               .finger = t.identifier,
                               .position = scale.ToPixels(t.targetX, t.targetY)});
    }
    return EM_TRUE;  // no scrolling, zooming or mouse events made of the touch
}

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* self) {
    auto* input = static_cast<InputSystem*>(self);
    InputSystem::PageEvent event{.kind = InputSystem::PageEvent::Kind::Mouse,
                                 .position = CanvasScale().ToPixels(e->targetX, e->targetY)};
    // For a move the DOM can give button 0, the same number as the left button, so the field is
    // read only for presses and releases.
    if (type != EMSCRIPTEN_EVENT_MOUSEMOVE) {
        // The DOM numbers the buttons left, middle, right.
        static constexpr int kIndex[] = {0, 2, 1};
        // Further buttons, such as back and forward, stay with the browser; the check also keeps
        // the table lookup in range.
        if (e->button > 2) return EM_FALSE;
        event.button = kIndex[e->button];
        event.down = type == EMSCRIPTEN_EVENT_MOUSEDOWN;
    }
    input->QueuePageEvent(event);
    return type != EMSCRIPTEN_EVENT_MOUSEMOVE;
}

EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void* self) {
    const KeyCode key = KeyCodeFromDomCode(e->code);
    if (key == KeyCode::None) return EM_FALSE;  // the browser's own keys keep working
    // A repeat is not queued, yet it still reaches the EM_TRUE below: otherwise holding an arrow
    // key would scroll the page.
    if (!e->repeat)
        static_cast<InputSystem*>(self)->QueuePageEvent({.kind = InputSystem::PageEvent::Kind::Key,
                                                         .down = type == EMSCRIPTEN_EVENT_KEYDOWN,
                                                         .key = key});
    return EM_TRUE;  // arrows and space do not scroll the page
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* self) {
    static_cast<InputSystem*>(self)->PageHidden(e->hidden != 0);
    return EM_FALSE;
}

EM_BOOL OnFocus(int type, const EmscriptenFocusEvent*, void* self) {
    static_cast<InputSystem*>(self)->PageFocus(type == EMSCRIPTEN_EVENT_FOCUS);
    return EM_FALSE;
}

// Registers every callback, or removes them all when self is null, because Emscripten takes a null
// callback as removal. One list for both means that a listener added here is also taken away.
void Listen(InputSystem* self) {
    emscripten_set_touchstart_callback(kCanvas, self, EM_TRUE, self ? &OnTouch : nullptr);
    emscripten_set_touchmove_callback(kCanvas, self, EM_TRUE, self ? &OnTouch : nullptr);
    emscripten_set_touchend_callback(kCanvas, self, EM_TRUE, self ? &OnTouch : nullptr);
    emscripten_set_touchcancel_callback(kCanvas, self, EM_TRUE, self ? &OnTouch : nullptr);
    emscripten_set_mousedown_callback(kCanvas, self, EM_TRUE, self ? &OnMouse : nullptr);
    emscripten_set_mouseup_callback(kCanvas, self, EM_TRUE, self ? &OnMouse : nullptr);
    emscripten_set_mousemove_callback(kCanvas, self, EM_TRUE, self ? &OnMouse : nullptr);
    // Keys are taken from the window, so the canvas itself does not need the keyboard focus.
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, EM_TRUE,
                                    self ? &OnKey : nullptr);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, EM_TRUE,
                                  self ? &OnKey : nullptr);
    emscripten_set_visibilitychange_callback(self, EM_TRUE, self ? &OnVisibility : nullptr);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, EM_TRUE,
                                 self ? &OnFocus : nullptr);
    emscripten_set_focus_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, EM_TRUE,
                                  self ? &OnFocus : nullptr);
}
}  // namespace

InputSystem::InputSystem(Runtime& runtime) : Subsystem(runtime) {
    Listen(this);
}

InputSystem::~InputSystem() {
    // The callbacks hold a plain pointer to this object, so none may stay registered once it is
    // gone.
    Listen(nullptr);
}

void InputSystem::PumpEvents() {
    int width = 0, height = 0;
    emscripten_get_canvas_element_size(kCanvas, &width, &height);
    // Read anew each frame, so a resized canvas needs no event of its own; an empty size keeps the
    // last good one.
    if (width > 0 && height > 0) screenSize_ = Vector2(float(width), float(height));
    std::vector<PageEvent> events;
    // The queue is swapped out first, so the list being walked stays unchanged even if handling an
    // event adds to pageEvents_ or clears it.
    events.swap(pageEvents_);
    for (const PageEvent& e : events) ApplyPageEvent(e);
}

void InputSystem::ApplyPageEvent(const PageEvent& e) {
    using Kind = PageEvent::Kind;
    switch (e.kind) {
        case Kind::FingerDown:
            FingerDown(e.finger, e.position);
            break;
        case Kind::FingerMove:
            FingerMove(e.finger, e.position);
            break;
        case Kind::FingerUp:
        case Kind::FingerCancel:
            // A cancelled touch ends the finger just as a lift does; the last argument tells
            // FingerUp which it was.
            FingerUp(e.finger, e.position, e.kind == Kind::FingerCancel);
            break;
        case Kind::Mouse:
            hasMouse_ = true;
            mousePosition_ = e.position;
            if (e.button == 0) {
                // Unlike the other buttons, the left one is not written to mouse_ here. Its state
                // is stored first and UpdatePrimaryButton is called after that.
                realMouseLeft_ = e.down;
                UpdatePrimaryButton();
            } else if (e.button > 0) {
                mouse_[e.button].Set(e.down);
            }
            break;
        case Kind::Key:
            keys_[static_cast<int>(e.key)].Set(e.down);
            break;
    }
}

void InputSystem::PageHidden(bool hidden) {
    Runtime& rt = GetRuntime();
    if (hidden) {
        // Fingers lifted while the page is out of sight are never reported.
        pageEvents_.clear();
        ResetPointersAndSticks();
        if (rt.HasFocus()) rt.SetFocus(false);
        rt.SetPaused(true);
    } else {
        rt.SetPaused(false);
        if (!rt.HasFocus()) rt.SetFocus(true);
    }
}

// Losing focus releases the input but does not pause, unlike hiding the page. Switching tabs can
// bring both reports; comparing with HasFocus keeps the second from setting the same focus again.
void InputSystem::PageFocus(bool focused) {
    Runtime& rt = GetRuntime();
    if (!focused) {
        pageEvents_.clear();
        ResetPointersAndSticks();
    }
    if (rt.HasFocus() != focused) rt.SetFocus(focused);
}

}  // namespace engine
