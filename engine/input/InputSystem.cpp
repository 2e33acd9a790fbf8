#include "engine/input/InputSystem.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

namespace engine {

namespace {
// Keyboard axes move towards their target at this rate (units per second) and fall back to
// rest at the same rate; pressing the opposite way snaps through zero at once.
constexpr float kSensitivity = 3;
constexpr float kGravity = 3;
// A resting stick reads a little off centre.
constexpr float kStickDeadZone = 0.19f;
// The finger of injected pointers; SDL's own finger ids are small or pointer-like values.
constexpr std::int64_t kInjectedFinger = std::numeric_limits<std::int64_t>::min();

float MoveTowards(float from, float to, float maxStep) {
    if (std::abs(to - from) <= maxStep) return to;
    return from + (to > from ? maxStep : -maxStep);
}

float LargerMagnitude(float a, float b) {
    return std::abs(b) > std::abs(a) ? b : a;
}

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

void InputSystem::Button::Set(bool nowHeld) {
    if (nowHeld && !held) down = true;
    if (!nowHeld && held) up = true;
    held = nowHeld;
}

InputSystem::InputSystem(Runtime& runtime) : Subsystem(runtime), mainThread_(SDL_ThreadID()) {
    // Fingers and the mouse are handled once each: neither may be synthesised from the other.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
}

InputSystem::~InputSystem() {
    if (SDL_WasInit(SDL_INIT_EVENTS)) SDL_DelEventWatch(&InputSystem::EventWatch, this);
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER))
        for (auto& [id, controller] : controllers_) SDL_GameControllerClose(controller);
    if (controllersInit_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// --- Frame ---------------------------------------------------------------------------------

void InputSystem::BeginFrame() {
    for (Button& b : keys_) b.down = b.up = false;
    for (Button& b : mouse_) b.down = b.up = false;
    std::erase_if(touches_, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
    for (Touch& t : touches_) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = Vector2(0);
    }

    std::vector<Uint32> offThread;
    {
        std::lock_guard lock(offThreadMutex_);
        offThread.swap(offThreadLifecycle_);
    }
    for (Uint32 type : offThread) HandleLifecycle(type);

    if (SDL_WasInit(SDL_INIT_EVENTS)) {
        // Shutting SDL's event loop down (a window closed and reopened) forgets every watch,
        // so it is renewed each frame rather than added once.
        SDL_DelEventWatch(&InputSystem::EventWatch, this);
        SDL_AddEventWatch(&InputSystem::EventWatch, this);
        if (SDL_WasInit(SDL_INIT_VIDEO) && !controllersTried_) {
            controllersTried_ = true;
            controllersInit_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
            if (!controllersInit_)
                Log::Error(std::string("Input: no game controller support: ") + SDL_GetError());
        }
        SDL_Event event;
        while (SDL_PollEvent(&event)) HandleEvent(event);
    }

    FeedTimeline(GetRuntime().GetTime().frameCount);
    std::vector<Injected> pending;
    pending.swap(pending_);
    for (const Injected& in : pending) ApplyInjected(in);

    UpdateAxes(GetRuntime().GetTime().unscaledDeltaTime);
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
    return 1;
}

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
            if (e.key.repeat) break;
            KeyCode code = KeyCodeFromSdl(e.key.keysym.sym);
            if (code != KeyCode::None) keys_[static_cast<int>(code)].Set(e.type == SDL_KEYDOWN);
            break;
        }
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            mousePosition_ =
                WindowToPixels(e.motion.windowID, float(e.motion.x), float(e.motion.y), false);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            mousePosition_ =
                WindowToPixels(e.button.windowID, float(e.button.x), float(e.button.y), false);
            const int index = MouseButtonIndex(e.button.button);
            if (index == 0) {
                realMouseLeft_ = down;
                UpdatePrimaryButton();
            } else if (index > 0) {
                mouse_[index].Set(down);
            }
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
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
            stickRaw_ = {0, 0};
            break;
        }
        case SDL_CONTROLLERAXISMOTION: {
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
                    if (!GetRuntime().HasFocus()) GetRuntime().SetFocus(true);
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    ResetPointersAndSticks();
                    if (GetRuntime().HasFocus()) GetRuntime().SetFocus(false);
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

Vector2 InputSystem::WindowToPixels(Uint32 windowId, float x, float y, bool normalised) {
    SDL_Window* window = nullptr;
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        // Some touch screens report no window: the touched one is the focused one.
        window = windowId ? SDL_GetWindowFromID(windowId) : nullptr;
        if (!window) window = SDL_GetKeyboardFocus();
        if (!window) window = SDL_GetMouseFocus();
    }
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

// --- Pointers ------------------------------------------------------------------------------

Touch* InputSystem::FindTouch(std::int64_t id) {
    auto it = fingerIds_.find(id);
    if (it == fingerIds_.end()) return nullptr;
    for (Touch& t : touches_)
        if (t.fingerId == it->second && t.phase != TouchPhase::Ended &&
            t.phase != TouchPhase::Canceled)
            return &t;
    return nullptr;
}

void InputSystem::FingerDown(std::int64_t id, Vector2 pos) {
    if (FindTouch(id)) return FingerMove(id, pos);
    int fingerId = 0;
    while (std::any_of(touches_.begin(), touches_.end(),
                       [&](const Touch& t) { return t.fingerId == fingerId; }))
        ++fingerId;
    fingerIds_[id] = fingerId;
    touches_.push_back(Touch{fingerId, pos, Vector2(0), TouchPhase::Began});
    if (!primaryFinger_) {
        primaryFinger_ = id;
        mousePosition_ = pos;
        UpdatePrimaryButton();
    }
}

void InputSystem::FingerMove(std::int64_t id, Vector2 pos) {
    Touch* t = FindTouch(id);
    if (!t) return;
    t->deltaPosition += pos - t->position;
    t->position = pos;
    if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
    if (primaryFinger_ == id) mousePosition_ = pos;
}

void InputSystem::FingerUp(std::int64_t id, Vector2 pos, bool canceled) {
    Touch* t = FindTouch(id);
    if (!t) return;
    t->deltaPosition += pos - t->position;
    t->position = pos;
    t->phase = canceled ? TouchPhase::Canceled : TouchPhase::Ended;
    fingerIds_.erase(id);
    if (primaryFinger_ == id) {
        primaryFinger_.reset();
        mousePosition_ = pos;
        UpdatePrimaryButton();
    }
}

void InputSystem::UpdatePrimaryButton() {
    mouse_[0].Set(realMouseLeft_ || primaryFinger_.has_value());
}

void InputSystem::ResetPointersAndSticks() {
    // Everything is let go without "up" flags: a lost finger must not read as a tap.
    for (Touch& t : touches_)
        if (t.phase != TouchPhase::Ended) t.phase = TouchPhase::Canceled;
    fingerIds_.clear();
    primaryFinger_.reset();
    realMouseLeft_ = false;
    for (Button& b : mouse_) b.held = false;
    for (Button& b : keys_) b.held = false;
    stickRaw_ = {0, 0};
    stick_ = {0, 0};
    digital_ = {0, 0};
    smoothed_ = {0, 0};
}

// --- Injection and replays -----------------------------------------------------------------

void InputSystem::InjectKey(KeyCode key, bool down) {
    Injected in{Injected::Kind::Key};
    in.key = key;
    in.down = down;
    pending_.push_back(in);
}

void InputSystem::InjectPointer(PointerAction action, Vector2 position) {
    Injected in{Injected::Kind::Pointer};
    in.action = action;
    in.position = position;
    pending_.push_back(in);
}

void InputSystem::InjectAxis(const std::string& name, float value) {
    Injected in{Injected::Kind::Axis};
    in.axis = name;
    in.value = std::isfinite(value) ? std::clamp(value, -1.0f, 1.0f) : 0.0f;
    pending_.push_back(in);
}

void InputSystem::ApplyInjected(const Injected& in) {
    switch (in.kind) {
        case Injected::Kind::Key:
            if (in.key != KeyCode::None && in.key != KeyCode::Count)
                keys_[static_cast<int>(in.key)].Set(in.down);
            break;
        case Injected::Kind::Pointer:
            if (in.action == PointerAction::Down)
                FingerDown(kInjectedFinger, in.position);
            else if (in.action == PointerAction::Up)
                FingerUp(kInjectedFinger, in.position, false);
            else if (FindTouch(kInjectedFinger))
                FingerMove(kInjectedFinger, in.position);
            else
                mousePosition_ = in.position;  // hovering
            break;
        case Injected::Kind::Axis:
            if (int i = AxisIndex(in.axis); i >= 0) injectedAxis_[i] = in.value;
            break;
    }
}

void InputSystem::Play(InputTimeline timeline) {
    timeline_ = std::move(timeline);
    timelineNext_ = 0;
    timelineUps_.clear();
}

bool InputSystem::IsReplaying() const {
    return timeline_ && (timelineNext_ < timeline_->Events().size() || !timelineUps_.empty());
}

void InputSystem::FeedTimeline(int frame) {
    if (!timeline_) return;
    for (auto it = timelineUps_.begin(); it != timelineUps_.end();) {
        if (it->first <= frame) {
            InjectPointer(PointerAction::Up, it->second);
            it = timelineUps_.erase(it);
        } else {
            ++it;
        }
    }
    using Kind = InputTimeline::Event::Kind;
    const auto& events = timeline_->Events();
    for (; timelineNext_ < events.size() && events[timelineNext_].frame <= frame; ++timelineNext_) {
        const InputTimeline::Event& e = events[timelineNext_];
        switch (e.kind) {
            case Kind::Key:
                InjectKey(e.key, e.down);
                break;
            case Kind::Axis:
                InjectAxis(e.axis, e.value);
                break;
            case Kind::Pointer:
                InjectPointer(e.pointer, e.position);
                break;
            case Kind::Tap:
            case Kind::Click: {
                std::optional<Vector2> at = e.position;
                if (e.kind == Kind::Click)
                    at = pathResolver_ ? pathResolver_(e.path) : std::nullopt;
                if (!at) {
                    Log::Error(timeline_->File() + ": click at frame " + std::to_string(e.frame) +
                               ": no UI object '" + e.path + "'");
                    break;
                }
                InjectPointer(PointerAction::Down, *at);
                timelineUps_.emplace_back(frame + 1, *at);
                break;
            }
        }
    }
}

// --- Queries -------------------------------------------------------------------------------

int InputSystem::AxisIndex(std::string_view name) const {
    if (name == "Horizontal") return 0;
    if (name == "Vertical") return 1;
    if (unknownAxes_.insert(std::string(name)).second)
        Log::Error("Input: no axis called '" + std::string(name) + "' (Horizontal, Vertical)");
    return -1;
}

void InputSystem::UpdateAxes(float dt) {
    auto held = [&](KeyCode k) { return keys_[static_cast<int>(k)].held; };
    digital_[0] = float(held(KeyCode::RightArrow) || held(KeyCode::D)) -
                  float(held(KeyCode::LeftArrow) || held(KeyCode::A));
    digital_[1] = float(held(KeyCode::UpArrow) || held(KeyCode::W)) -
                  float(held(KeyCode::DownArrow) || held(KeyCode::S));
    for (int i = 0; i < 2; ++i) {
        float v = smoothed_[i];
        const float target = digital_[i];
        if (target != 0) {
            if (v != 0 && (v > 0) != (target > 0)) v = 0;  // reversal snaps
            v = MoveTowards(v, target, kSensitivity * dt);
        } else {
            v = MoveTowards(v, 0, kGravity * dt);
        }
        smoothed_[i] = v;
        const float raw = stickRaw_[i];
        const float m = std::abs(raw);
        stick_[i] = m < kStickDeadZone
                        ? 0
                        : std::copysign((m - kStickDeadZone) / (1 - kStickDeadZone), raw);
    }
}

float InputSystem::GetAxis(std::string_view name) const {
    const int i = AxisIndex(name);
    if (i < 0) return 0;
    return LargerMagnitude(smoothed_[i], LargerMagnitude(stick_[i], injectedAxis_[i]));
}

float InputSystem::GetAxisRaw(std::string_view name) const {
    const int i = AxisIndex(name);
    if (i < 0) return 0;
    return LargerMagnitude(digital_[i], LargerMagnitude(stick_[i], injectedAxis_[i]));
}

bool InputSystem::GetMouseButton(int button) const {
    return button >= 0 && button < int(mouse_.size()) && mouse_[button].held;
}
bool InputSystem::GetMouseButtonDown(int button) const {
    return button >= 0 && button < int(mouse_.size()) && mouse_[button].down;
}
bool InputSystem::GetMouseButtonUp(int button) const {
    return button >= 0 && button < int(mouse_.size()) && mouse_[button].up;
}

namespace {
bool ValidKey(KeyCode key) {
    return key > KeyCode::None && key < KeyCode::Count;
}
}  // namespace

bool InputSystem::GetKey(KeyCode key) const {
    return ValidKey(key) && keys_[static_cast<int>(key)].held;
}
bool InputSystem::GetKeyDown(KeyCode key) const {
    return ValidKey(key) && keys_[static_cast<int>(key)].down;
}
bool InputSystem::GetKeyUp(KeyCode key) const {
    return ValidKey(key) && keys_[static_cast<int>(key)].up;
}

bool InputSystem::AnyKey() const {
    return std::any_of(keys_.begin(), keys_.end(), [](const Button& b) { return b.held; }) ||
           std::any_of(mouse_.begin(), mouse_.end(), [](const Button& b) { return b.held; });
}

int InputSystem::AddEventListener(std::function<void(const SDL_Event&)> listener) {
    return listeners_.Add(std::move(listener));
}

void InputSystem::RemoveEventListener(int token) {
    listeners_.Remove(token);
}

}  // namespace engine
