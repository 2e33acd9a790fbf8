/*
 * Turns SDL events into the engine's input state and into pause, focus and quit calls on the
 * Runtime. PumpEvents polls the queue once a frame and hands each event to HandleEvent, while
 * EventWatch sees lifecycle events as SDL adds them. Those that arrive on another thread wait in
 * offThreadLifecycle_, guarded by offThreadMutex_, and are handled before anything is polled.
 * Positions go through WindowToPixels, which also keeps screenSize_ current.
 */
#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/input/InputSystem.h"

// The desktop's input: SDL's event queue, pumped at the start of every frame.

namespace engine {

namespace {
// Low memory, "did enter background" and "will enter foreground" count too, although
// HandleLifecycle does nothing for them.
bool IsLifecycle(Uint32 type) {
    switch (type) {
        case SDL_APP_TERMINATING:
        case SDL_APP_LOWMEMORY:
        case SDL_APP_WILLENTERBACKGROUND:
        case SDL_APP_DIDENTERBACKGROUND:
        case SDL_APP_WILLENTERFOREGROUND:
        case SDL_APP_DIDENTERFOREGROUND:
            return true;
        default:
            return false;
    }
}

// The result is an index into mouse_. SDL's own numbers run left 1, middle 2, right 3, so they
// cannot be used directly; other buttons give -1, which HandleEvent leaves out of the button
// state.
int MouseButtonIndex(Uint8 sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        default:
            return -1;
    }
}
}  // namespace

// The constructing thread is remembered as the main thread and EventWatch compares against it, so
// the system has to be built on the thread that runs game code.
InputSystem::InputSystem(Runtime& runtime) : Subsystem(runtime), mainThread_(SDL_ThreadID()) {
    // Fingers and the mouse are handled once each: neither may be synthesised from the other.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
}

InputSystem::~InputSystem() {
    // The watch holds a plain pointer to this object, so it has to go before the object does. SDL
    // is asked first what is still running, as it may have been shut down earlier, and controllers
    // are closed before their subsystem is released.
    if (SDL_WasInit(SDL_INIT_EVENTS)) SDL_DelEventWatch(&InputSystem::EventWatch, this);
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER))
        for (auto& [id, controller] : controllers_) SDL_GameControllerClose(controller);
    if (controllersInit_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void InputSystem::PumpEvents() {
    std::vector<Uint32> offThread;
    {
        // Swapping takes the whole list and leaves an empty one, so the lock is held only briefly
        // and the handlers run without it.
        std::lock_guard lock(offThreadMutex_);
        offThread.swap(offThreadLifecycle_);
    }
    for (Uint32 type : offThread) HandleLifecycle(type);

    if (SDL_WasInit(SDL_INIT_EVENTS)) {
        // Shutting SDL's event loop down (a window closed and reopened) forgets every watch,
        // so it is renewed each frame rather than added once.
        SDL_DelEventWatch(&InputSystem::EventWatch, this);
        SDL_AddEventWatch(&InputSystem::EventWatch, this);
        // Tried once only, on the first frame with video up, so a failure is logged a single time
        // instead of every frame.
        if (SDL_WasInit(SDL_INIT_VIDEO) && !controllersTried_) {
            controllersTried_ = true;
            controllersInit_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
            if (!controllersInit_)
                Log::Error(std::string("Input: no game controller support: ") + SDL_GetError());
        }
        SDL_Event event;
        while (SDL_PollEvent(&event)) HandleEvent(event);
    }
}

// --- Events --------------------------------------------------------------------------------

int SDLCALL InputSystem::EventWatch(void* self, SDL_Event* event) {
    auto* input = static_cast<InputSystem*>(self);
    if (!IsLifecycle(event->type)) return 1;
    // A phone may stop the app right after these arrive, so they are acted on at once rather
    // than at the next frame. Game code runs on the main thread only: where the platform
    // delivers them on another thread, they wait for the next frame.
    if (SDL_ThreadID() == input->mainThread_) {
        input->HandleLifecycle(event->type);
    } else {
        std::lock_guard lock(input->offThreadMutex_);
        input->offThreadLifecycle_.push_back(event->type);
    }
    // SDL ignores what a watch returns: the event is queued all the same and reaches the listeners
    // when it is polled.
    return 1;
}

// Called by EventWatch on the main thread, or by PumpEvents for events that waited. Going to the
// background drops focus and then pauses; coming back undoes the two in reverse order. Focus is
// set only where it differs, so the Runtime is not told the same thing twice.
void InputSystem::HandleLifecycle(Uint32 type) {
    Runtime& rt = GetRuntime();
    switch (type) {
        case SDL_APP_WILLENTERBACKGROUND:
            // Fingers lifted while in the background are never reported.
            ResetPointersAndSticks();
            if (rt.HasFocus()) rt.SetFocus(false);
            rt.SetPaused(true);
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            rt.SetPaused(false);
            if (!rt.HasFocus()) rt.SetFocus(true);
            break;
        case SDL_APP_TERMINATING:
            rt.Quit();
            break;
        default:
            break;
    }
}

void InputSystem::HandleEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            GetRuntime().Quit();
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // A held key sends further key-downs, and only the first changes the state. The break
            // leaves just the switch, so listeners still receive the repeats.
            if (e.key.repeat) break;
            KeyCode code = KeyCodeFromSdl(e.key.keysym.sym);
            if (code != KeyCode::None) SetKey(code, e.type == SDL_KEYDOWN);
            break;
        }
        case SDL_MOUSEMOTION:
            // This id marks mouse events that SDL made from a touch. Skipping them keeps a finger
            // from counting twice even where the constructor's hint has no effect.
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            MouseMove(
                WindowToPixels(e.motion.windowID, float(e.motion.x), float(e.motion.y), false));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            // Set by a press or release of any button, even one MouseButtonIndex does not know,
            // but not by motion alone.
            hasMouse_ = true;
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            const Vector2 pos =
                WindowToPixels(e.button.windowID, float(e.button.x), float(e.button.y), false);
            const int index = MouseButtonIndex(e.button.button);
            if (index == 0) {
                MouseLeft(down, pos);
            } else if (index > 0) {
                // The position is updated first, so that the button changes at the place where it
                // was pressed.
                MouseMove(pos);
                mouse_[index].Set(down);
            }
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
            // SDL gives finger positions as fractions of the window, from 0 to 1, hence the
            // normalised form.
            const Vector2 pos = WindowToPixels(e.tfinger.windowID, e.tfinger.x, e.tfinger.y, true);
            const std::int64_t id = e.tfinger.fingerId;
            if (e.type == SDL_FINGERDOWN)
                FingerDown(id, pos);
            else if (e.type == SDL_FINGERMOTION)
                FingerMove(id, pos);
            else
                FingerUp(id, pos, false);
            break;
        }
        case SDL_CONTROLLERDEVICEADDED: {
            SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which);
            if (!c) break;
            // In this event "which" is a device index, but in the removal event it is an instance
            // id. The map is keyed by the instance id so that the removal can find its entry.
            const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
            if (controllers_.count(id))
                SDL_GameControllerClose(c);  // already open: drop the extra reference
            else
                controllers_[id] = c;
            break;
        }
        case SDL_CONTROLLERDEVICEREMOVED: {
            auto it = controllers_.find(e.cdevice.which);
            if (it != controllers_.end()) {
                SDL_GameControllerClose(it->second);
                controllers_.erase(it);
            }
            // One stick state serves all controllers. Without this reset, a controller unplugged
            // with its stick pushed would leave that push behind.
            stickRaw_ = {0, 0};
            break;
        }
        case SDL_CONTROLLERAXISMOTION: {
            // The axis runs from -32768 to 32767, so the far end gives -32768 / 32767, just below
            // -1, which the clamp brings back to -1.
            const float v = std::clamp(e.caxis.value / 32767.0f, -1.0f, 1.0f);
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) stickRaw_[0] = v;
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
                stickRaw_[1] = -v;  // SDL's y points down
            break;
        }
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_RESIZED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    WindowToPixels(e.window.windowID, 0, 0, true);  // refreshes the screen size
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    FocusChanged(true);
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    FocusChanged(false);
                    break;
                default:
                    break;
            }
            break;
        default:
            break;  // lifecycle events were handled by the watch as they arrived
    }

    listeners_.Invoke(e);
}

// Takes window coordinates, or fractions if normalised, with y down, and returns drawable pixels
// with y up. With an 800x600 window and a 1600x1200 drawable, sx and sy are 2: the point (100, 50)
// becomes (200, 1200 - 100) = (200, 1100), and the fraction (0.25, 0.25) becomes (400, 900).
Vector2 InputSystem::WindowToPixels(Uint32 windowId, float x, float y, bool normalised) {
    SDL_Window* window = nullptr;
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        // Some touch screens report no window: the touched one is the focused one.
        window = windowId ? SDL_GetWindowFromID(windowId) : nullptr;
        if (!window) window = SDL_GetKeyboardFocus();
        if (!window) window = SDL_GetMouseFocus();
    }
    // Without a window the scale stays 1 and the last known screenSize_ is used.
    float sx = 1, sy = 1;
    if (window) {
        int ww = 0, wh = 0, dw = 0, dh = 0;
        SDL_GetWindowSize(window, &ww, &wh);
        SDL_GL_GetDrawableSize(window, &dw, &dh);
        if (dw <= 0 || dh <= 0) dw = ww, dh = wh;
        if (dw > 0 && dh > 0) screenSize_ = Vector2(float(dw), float(dh));
        if (ww > 0 && wh > 0) sx = float(dw) / float(ww), sy = float(dh) / float(wh);
    }
    if (normalised) return {x * screenSize_.x, (1 - y) * screenSize_.y};
    return {x * sx, screenSize_.y - y * sy};
}

// Keep the returned token: it is what RemoveEventListener needs. Listeners run at the end of
// HandleEvent, after the engine's own state has been updated.
int InputSystem::AddEventListener(std::function<void(const SDL_Event&)> listener) {
    return listeners_.Add(std::move(listener));
}

void InputSystem::RemoveEventListener(int token) {
    listeners_.Remove(token);
}

}  // namespace engine
