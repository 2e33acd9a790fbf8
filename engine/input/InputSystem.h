#pragma once

// Input of the whole program: the one place that pumps the platform's events (the window never
// polls): SDL's event queue on the desktop (InputSystemSdl.cpp), the page's events in a browser
// (InputSystemWeb.cpp). Every frame, first of all subsystems, it drains SDL's events into per-frame
// state (keys, mouse buttons, touches, the gamepad's left stick, the axes "Horizontal" and
// "Vertical"), applies injected input and timeline events, and forwards application events to
// the runtime (quit, focus, background). Game code reads the state through the Input facade.
//
// "Down" and "up" flags mean "changed in this frame": they are cleared at the start of every
// BeginFrame, before the new events are applied. Injected input (tests, replays) is queued and
// applied at the next BeginFrame, so it has exactly the same per-frame meaning as real events.
//
// Make it early (runtime.Get<InputSystem>()) in any program with a window: the event queue is
// only pumped while it exists.

#ifndef __EMSCRIPTEN__
#include <SDL.h>
#endif

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Subsystem.h"
#ifndef __EMSCRIPTEN__
#include "engine/core/TokenListeners.h"
#endif
#include "engine/input/InputTimeline.h"
#include "engine/input/KeyCode.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

// One finger on the screen. Positions are pixels with the origin at the bottom left, y up.
struct Touch {
    int fingerId = 0;  // small and stable while the finger is down; freed ids are reused
    Vector2 position{0};
    Vector2 deltaPosition{0};  // movement since the previous frame
    TouchPhase phase = TouchPhase::Began;
};

class InputSystem : public Subsystem {
public:
    explicit InputSystem(Runtime& runtime);
    ~InputSystem() override;

    int Priority() const override { return -1000; }  // before every other BeginFrame
    void BeginFrame() override;

    // --- State of this frame -----------------------------------------------------------------
    // Buttons 0 = left (and the first finger on a touch screen), 1 = right, 2 = middle.
    bool GetMouseButton(int button) const;
    bool GetMouseButtonDown(int button) const;
    bool GetMouseButtonUp(int button) const;
    Vector2 MousePosition() const { return mousePosition_; }
    // True once a mouse has moved or clicked (or a timeline hovered one): only then is there
    // a pointer that hovers. A phone, or a headless run, has none; its MousePosition is only
    // where the last finger lifted.
    bool HasMouse() const { return hasMouse_; }
    const std::vector<Touch>& Touches() const { return touches_; }
    bool GetKey(KeyCode key) const;
    bool GetKeyDown(KeyCode key) const;
    bool GetKeyUp(KeyCode key) const;
    bool AnyKey() const;
    // "Horizontal" or "Vertical", -1..1. GetAxis moves keyboard input smoothly towards its raw
    // value; analogue input (a stick, an injected value) is used as it is. Unknown names give 0
    // and one error line.
    float GetAxis(std::string_view name) const;
    float GetAxisRaw(std::string_view name) const;
    // Size in pixels of what is drawn into, from the window's events (0 x 0 before any).
    Vector2 ScreenSize() const { return screenSize_; }
    void SetScreenSize(Vector2 size) { screenSize_ = size; }

    // --- Injection (tests, replays), applied at the next BeginFrame ------------------------
    void InjectKey(KeyCode key, bool down);
    // A pointer is a finger: it is a touch and, as the first finger, mouse button 0.
    // Positions are pixels, origin bottom left.
    void InjectPointer(PointerAction action, Vector2 position);
    // Held until changed; 0 releases it.
    void InjectAxis(const std::string& name, float value);

    // Replays a timeline: every BeginFrame applies the events of Time::FrameCount() (and any
    // earlier ones not yet applied, for a timeline started late).
    void Play(InputTimeline timeline);

    // Records, from now on, the input as it is applied (real and replayed alike) as timeline
    // events: keys, the first finger, the mouse's left button and its moves, the gamepad's
    // stick as axes, and focus changes. Moves of one frame fold into the last one; a second
    // finger is not recorded.
    void StartRecording();
    bool IsRecording() const { return recording_.has_value(); }
    // The recording so far (an empty timeline when none was started).
    InputTimeline TakeRecording();
    // True while the timeline has events left to apply.
    bool IsReplaying() const;
    // Gives the screen point of the centre of the UI object at a path of object names
    // ("Canvas/ShopButton"), or none; a timeline's "click" taps there.
    using PathResolver = std::function<std::optional<Vector2>(const std::string&)>;
    void SetPathResolver(PathResolver resolver) { pathResolver_ = std::move(resolver); }

#ifndef __EMSCRIPTEN__
    // Raw SDL events, after this system has handled them; returns a token for removal.
    int AddEventListener(std::function<void(const SDL_Event&)> listener);
    void RemoveEventListener(int token);
#else
    // One event of the page, queued by the browser's callbacks between frames and applied at
    // the next BeginFrame, as SDL's queue is on the desktop. Positions are drawable pixels,
    // origin bottom left.
    struct PageEvent {
        enum class Kind { FingerDown, FingerMove, FingerUp, FingerCancel, Mouse, Key } kind;
        std::int64_t finger = 0;
        Vector2 position{0};
        int button = -1;  // Mouse: 0 left, 1 right, 2 middle; -1 a move
        bool down = false;
        KeyCode key = KeyCode::None;
    };
    void QueuePageEvent(const PageEvent& event) {
        pageEvents_.push_back(event);
    }
    // The page went out of sight (another tab, the phone's home screen) or came back, or lost
    // or regained the keyboard's focus; acted on at once, as a phone may stop the page next.
    void PageHidden(bool hidden);
    void PageFocus(bool focused);
#endif

private:
    struct Injected {
        enum class Kind { Key, Pointer, Axis, Mouse, Focus } kind;
        KeyCode key = KeyCode::None;
        bool down = false;
        PointerAction action = PointerAction::Down;
        Vector2 position{0};
        std::string axis;
        float value = 0;
    };
    struct Button {
        bool held = false, down = false, up = false;
        void Set(bool nowHeld);
    };
    struct Finger {
        std::int64_t sdlId;
        int index;  // into touches_
    };
    // The platform's events of this frame (InputSystemSdl.cpp or InputSystemWeb.cpp).
    void PumpEvents();
#ifndef __EMSCRIPTEN__
    static int SDLCALL EventWatch(void* self, SDL_Event* event);
    void HandleEvent(const SDL_Event& event);
    void HandleLifecycle(Uint32 type);
    Vector2 WindowToPixels(Uint32 windowId, float x, float y, bool normalised);
#else
    void ApplyPageEvent(const PageEvent& event);
#endif
    void ApplyInjected(const Injected& in);
    void SetKey(KeyCode code, bool down);
    void MouseLeft(bool down, Vector2 pos);
    void MouseMove(Vector2 pos);
    void FocusChanged(bool focused);
    int Frame() const;
    void Record(InputTimeline::Event e);
    void RecordPointer(InputTimeline::Event::Kind kind, PointerAction action, Vector2 pos);
    void RecordStick();
    void FeedTimeline(int frame);
    void FingerDown(std::int64_t id, Vector2 pos);
    void FingerMove(std::int64_t id, Vector2 pos);
    void FingerUp(std::int64_t id, Vector2 pos, bool canceled);
    Touch* FindTouch(std::int64_t id);
    void UpdatePrimaryButton();
    void ResetPointersAndSticks();
    void UpdateAxes(float dt);
    int AxisIndex(std::string_view name) const;

    std::array<Button, kKeyCodeCount> keys_{};
    std::array<Button, 3> mouse_{};
    bool realMouseLeft_ = false;
    bool hasMouse_ = false;
    Vector2 mousePosition_{0};
    std::vector<Touch> touches_;
    std::map<std::int64_t, int> fingerIds_;  // SDL finger -> fingerId
    std::optional<std::int64_t> primaryFinger_;
    Vector2 screenSize_{0};

    // Per axis (0 = Horizontal, 1 = Vertical).
    std::array<float, 2> digital_{};  // keyboard: -1, 0 or 1
    std::array<float, 2> smoothed_{};
    std::array<float, 2> stick_{};
    std::array<float, 2> injectedAxis_{};
    std::array<float, 2> stickRaw_{};

    std::vector<Injected> pending_;
    std::optional<InputTimeline> timeline_;
    size_t timelineNext_ = 0;
    std::vector<std::pair<int, Vector2>> timelineUps_;  // (frame, position) of taps to lift
    PathResolver pathResolver_;
    std::optional<InputTimeline> recording_;
    std::array<float, 2> recordedStick_{};

    mutable std::set<std::string> unknownAxes_;  // named once in the log each
#ifdef __EMSCRIPTEN__
    std::vector<PageEvent> pageEvents_;
#else
    TokenListeners<const SDL_Event&> listeners_;
    std::map<SDL_JoystickID, SDL_GameController*> controllers_;
    bool watching_ = false;
    bool controllersTried_ = false;
    bool controllersInit_ = false;
    SDL_threadID mainThread_ = 0;
    std::mutex offThreadMutex_;
    std::vector<Uint32> offThreadLifecycle_;
#endif
};

}  // namespace engine
