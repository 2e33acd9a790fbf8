/*
 * Builds the input state of one frame and answers the queries about it. BeginFrame clears what
 * lasted a single frame, pumps the platform's events, lets the timeline queue its due events
 * behind any injected input, applies that queue and then derives the axes. Pointer handlers keep
 * three things in step: the touch list, the map from platform finger to fingerId, and the primary
 * finger that doubles as mouse button 0. The handlers also write to the recording when one is
 * running, so replayed input is recorded too. Queries only read the result and rely on BeginFrame
 * having run first.
 */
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

// Lands exactly on the target once it is within one step, so an axis comes to rest at 0 or 1
// instead of oscillating around it. maxStep must not be negative.
float MoveTowards(float from, float to, float maxStep) {
    if (std::abs(to - from) <= maxStep) return to;
    return from + (to > from ? maxStep : -maxStep);
}

// Compares sizes but keeps the sign: -0.8 beats 0.5. On a tie the first argument wins.
float LargerMagnitude(float a, float b) {
    return std::abs(b) > std::abs(a) ? b : a;
}

}  // namespace

// Only a change of state raises a flag, so a repeated press of a held key is no second "down". A
// press and release within one frame leave both flags set and held false, so a quick tap is still
// seen.
void InputSystem::Button::Set(bool nowHeld) {
    if (nowHeld && !held) down = true;
    if (!nowHeld && held) up = true;
    held = nowHeld;
}

// --- Frame ---------------------------------------------------------------------------------

void InputSystem::BeginFrame() {
    for (Button& b : keys_) b.down = b.up = false;
    for (Button& b : mouse_) b.down = b.up = false;
    // Ended and canceled touches stay in the list for the rest of the frame they finished in, so
    // game code can see them; they go here, at the start of the next one.
    std::erase_if(touches_, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
    // A finger that sends no event this frame must read as resting, so phase and delta are reset
    // before the pump; the handlers then raise them again.
    for (Touch& t : touches_) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = Vector2(0);
    }

    PumpEvents();

    // Must come before the swap below: due timeline events are pushed onto pending_ and so take
    // effect in this same frame.
    FeedTimeline(GetRuntime().GetTime().frameCount);
    std::vector<Injected> pending;
    // The queue is emptied before it is applied. Whatever is injected meanwhile waits for the next
    // frame and cannot disturb the loop.
    pending.swap(pending_);
    for (const Injected& in : pending) ApplyInjected(in);

    // Runs after all key changes of the frame, so a key pressed now already moves its axis.
    // Unscaled time keeps the axes moving when the time scale is 0.
    UpdateAxes(GetRuntime().GetTime().unscaledDeltaTime);
    RecordStick();
}

// --- Pointers ------------------------------------------------------------------------------

Touch* InputSystem::FindTouch(std::int64_t id) {
    // Goes from the platform's id to the fingerId and then to a touch that is still down. The
    // pointer leads into touches_ and is good only until that vector changes.
    auto it = fingerIds_.find(id);
    if (it == fingerIds_.end()) return nullptr;
    for (Touch& t : touches_)
        if (t.fingerId == it->second && t.phase != TouchPhase::Ended &&
            t.phase != TouchPhase::Canceled)
            return &t;
    return nullptr;
}

void InputSystem::FingerDown(std::int64_t id, Vector2 pos) {
    // A second press of a finger that is already down counts as a move, so one finger never owns
    // two live touches.
    if (FindTouch(id)) return FingerMove(id, pos);
    int fingerId = 0;
    // Takes the smallest number not in the list: with 0 and 2 present the new finger gets 1.
    // Touches that ended in this frame still occupy theirs, so an id is not reused within the
    // frame.
    while (std::any_of(touches_.begin(), touches_.end(),
                       [&](const Touch& t) { return t.fingerId == fingerId; }))
        ++fingerId;
    fingerIds_[id] = fingerId;
    touches_.push_back(Touch{fingerId, pos, Vector2(0), TouchPhase::Began});
    // Only a finger that lands while there is no primary one drives the mouse. When the primary
    // finger lifts, others still down are not promoted.
    if (!primaryFinger_) {
        primaryFinger_ = id;
        mousePosition_ = pos;
        UpdatePrimaryButton();
        RecordPointer(InputTimeline::Event::Kind::Pointer, PointerAction::Down, pos);
    }
}

void InputSystem::FingerMove(std::int64_t id, Vector2 pos) {
    Touch* t = FindTouch(id);
    if (!t) return;
    // Adds up over all moves of the frame: from x = 10 to 14 and then 20 gives a delta of 10.
    t->deltaPosition += pos - t->position;
    t->position = pos;
    // Began outlasts moves in the same frame; otherwise game code would miss the start of the
    // touch.
    if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
    if (primaryFinger_ == id) {
        mousePosition_ = pos;
        RecordPointer(InputTimeline::Event::Kind::Pointer, PointerAction::Move, pos);
    }
}

void InputSystem::FingerUp(std::int64_t id, Vector2 pos, bool canceled) {
    Touch* t = FindTouch(id);
    if (!t) return;
    t->deltaPosition += pos - t->position;
    t->position = pos;
    t->phase = canceled ? TouchPhase::Canceled : TouchPhase::Ended;
    // The touch itself stays listed until the next BeginFrame, but its id is freed at once, so the
    // same finger may land again in this frame as a new touch.
    fingerIds_.erase(id);
    if (primaryFinger_ == id) {
        // Has to be cleared before UpdatePrimaryButton, which reads it to decide whether button 0
        // is still held.
        primaryFinger_.reset();
        mousePosition_ = pos;
        UpdatePrimaryButton();
        RecordPointer(InputTimeline::Event::Kind::Pointer, PointerAction::Up, pos);
    }
}

void InputSystem::SetKey(KeyCode code, bool down) {
    // Indexes the array unchecked, so callers must pass a real key code; ApplyInjected filters out
    // None and Count for that reason.
    keys_[static_cast<int>(code)].Set(down);
    InputTimeline::Event e;
    e.kind = InputTimeline::Event::Kind::Key;
    e.key = code;
    e.down = down;
    Record(e);
}

void InputSystem::MouseLeft(bool down, Vector2 pos) {
    mousePosition_ = pos;
    hasMouse_ = true;
    realMouseLeft_ = down;
    UpdatePrimaryButton();
    RecordPointer(InputTimeline::Event::Kind::Mouse, down ? PointerAction::Down : PointerAction::Up,
                  pos);
}

void InputSystem::MouseMove(Vector2 pos) {
    mousePosition_ = pos;
    hasMouse_ = true;
    RecordPointer(InputTimeline::Event::Kind::Mouse, PointerAction::Move, pos);
}

void InputSystem::FocusChanged(bool focused) {
    InputTimeline::Event e;
    e.kind = InputTimeline::Event::Kind::Focus;
    e.focus = focused;
    Record(e);
    Runtime& rt = GetRuntime();
    if (focused) {
        if (!rt.HasFocus()) rt.SetFocus(true);
        return;
    }
    // Input is let go before the runtime hears of the lost focus, so whatever reacts to SetFocus
    // finds no button or key held. This happens even if the runtime already counts as unfocused.
    ResetPointersAndSticks();
    if (rt.HasFocus()) rt.SetFocus(false);
}

void InputSystem::UpdatePrimaryButton() {
    // Mouse and finger share button 0: it goes up only when both have let go, so lifting the
    // finger while the real button is down changes nothing.
    mouse_[0].Set(realMouseLeft_ || primaryFinger_.has_value());
}

void InputSystem::ResetPointersAndSticks() {
    // Everything is let go without "up" flags: a lost finger must not read as a tap.
    for (Touch& t : touches_)
        if (t.phase != TouchPhase::Ended) t.phase = TouchPhase::Canceled;
    // With the ids forgotten, later moves or lifts of these fingers find no touch and are ignored
    // until they land anew.
    fingerIds_.clear();
    primaryFinger_.reset();
    realMouseLeft_ = false;
    for (Button& b : mouse_) b.held = false;
    for (Button& b : keys_) b.held = false;
    stickRaw_ = {0, 0};
    stick_ = {0, 0};
    digital_ = {0, 0};
    // Keyboard axes drop to rest at once here instead of gliding back at kGravity.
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
    // Clamping alone would let a NaN through and into GetAxis, so values that are not finite
    // become 0; 2.5 becomes 1.
    in.value = std::isfinite(value) ? std::clamp(value, -1.0f, 1.0f) : 0.0f;
    pending_.push_back(in);
}

void InputSystem::ApplyInjected(const Injected& in) {
    switch (in.kind) {
        case Injected::Kind::Key:
            if (in.key != KeyCode::None && in.key != KeyCode::Count) SetKey(in.key, in.down);
            break;
        case Injected::Kind::Pointer:
            // All injected pointers share one finger id, so there is at most one such finger: a
            // second Down without an Up between them acts as a move.
            if (in.action == PointerAction::Down)
                FingerDown(kInjectedFinger, in.position);
            else if (in.action == PointerAction::Up)
                FingerUp(kInjectedFinger, in.position, false);
            else if (FindTouch(kInjectedFinger))
                FingerMove(kInjectedFinger, in.position);
            else {
                mousePosition_ = in.position, hasMouse_ = true;  // hovering
                RecordPointer(InputTimeline::Event::Kind::Pointer, PointerAction::Move,
                              in.position);
            }
            break;
        case Injected::Kind::Axis:
            // An unknown axis name is logged by AxisIndex and then dropped, neither applied nor
            // recorded.
            if (int i = AxisIndex(in.axis); i >= 0) {
                injectedAxis_[i] = in.value;
                InputTimeline::Event e;
                e.kind = InputTimeline::Event::Kind::Axis;
                e.axis = in.axis;
                e.value = in.value;
                Record(e);
            }
            break;
        case Injected::Kind::Mouse:
            if (in.action == PointerAction::Move)
                MouseMove(in.position);
            else
                MouseLeft(in.action == PointerAction::Down, in.position);
            break;
        case Injected::Kind::Focus:
            // Focus entries carry the new focus state in the down field.
            FocusChanged(in.down);
            break;
    }
}

// --- Recording -----------------------------------------------------------------------------

int InputSystem::Frame() const {
    return GetRuntime().GetTime().frameCount;
}

void InputSystem::StartRecording() {
    recording_.emplace();
    // Takes the current stick as the baseline, so RecordStick writes an event only once the stick
    // differs from where it stood at the start.
    recordedStick_ = stick_;
}

InputTimeline InputSystem::TakeRecording() {
    InputTimeline out = recording_ ? std::move(*recording_) : InputTimeline();
    // Moving the content out leaves the optional engaged, so it needs the reset for recording to
    // stop.
    recording_.reset();
    return out;
}

void InputSystem::Record(InputTimeline::Event e) {
    if (!recording_) return;
    e.frame = Frame();
    recording_->Add(e);
}

void InputSystem::RecordPointer(InputTimeline::Event::Kind kind, PointerAction action,
                                Vector2 pos) {
    if (!recording_) return;
    // Moves within one frame end where the last one does: only that one is kept.
    if (action == PointerAction::Move)
        if (InputTimeline::Event* last = recording_->LastOfFrame(Frame());
            last && last->kind == kind && last->pointer == PointerAction::Move) {
            last->position = pos;
            return;
        }
    InputTimeline::Event e;
    e.kind = kind;
    e.pointer = action;
    e.position = pos;
    Record(e);
}

void InputSystem::RecordStick() {
    if (!recording_) return;
    static const char* const kAxes[] = {"Horizontal", "Vertical"};
    for (int i = 0; i < 2; ++i) {
        // Compares the values after the dead zone. They are replayed as injected axis values,
        // which skip the dead zone and so are not shrunk a second time.
        if (stick_[i] == recordedStick_[i]) continue;
        recordedStick_[i] = stick_[i];
        InputTimeline::Event e;
        e.kind = InputTimeline::Event::Kind::Axis;
        e.axis = kAxes[i];
        e.value = stick_[i];
        Record(e);
    }
}

void InputSystem::Play(InputTimeline timeline) {
    timeline_ = std::move(timeline);
    timelineNext_ = 0;
    timelineUps_.clear();
}

bool InputSystem::IsReplaying() const {
    // A tap whose lift is still due counts as unfinished even when the last event has been read.
    return timeline_ && (timelineNext_ < timeline_->Events().size() || !timelineUps_.empty());
}

void InputSystem::FeedTimeline(int frame) {
    if (!timeline_) return;
    // One pass, in order: erasing taps one by one was quadratic in the taps of a frame.
    std::erase_if(timelineUps_, [&](const std::pair<int, Vector2>& up) {
        // Due lifts are queued ahead of this frame's events. With taps at frames 10 and 11, frame
        // 11 gets the first tap's Up and then the new Down, which is a fresh press and not a move.
        if (up.first > frame) return false;
        InjectPointer(PointerAction::Up, up.second);
        return true;
    });
    using Kind = InputTimeline::Event::Kind;
    const auto& events = timeline_->Events();
    // Relies on events sorted by frame, as it stops at the first later one. The cursor persists
    // between frames, so each event is fed once.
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
            case Kind::Mouse: {
                Injected in{Injected::Kind::Mouse};
                in.action = e.pointer;
                in.position = e.position;
                pending_.push_back(in);
                break;
            }
            case Kind::Focus: {
                Injected in{Injected::Kind::Focus};
                in.down = e.focus;
                pending_.push_back(in);
                break;
            }
            case Kind::Tap:
            case Kind::Click: {
                std::optional<Vector2> at = e.position;
                // The path is resolved when the click is due, not when the timeline is loaded, so
                // it hits the object where it is in this frame.
                if (e.kind == Kind::Click)
                    at = pathResolver_ ? pathResolver_(e.path) : std::nullopt;
                if (!at) {
                    Log::Error(timeline_->File() + ": click at frame " + std::to_string(e.frame) +
                               ": no UI object '" + e.path + "'");
                    break;
                }
                InjectPointer(PointerAction::Down, *at);
                // Counts from the current frame, not the event's: a tap for frame 5 fed late at
                // frame 8 lifts at 9, so the button is held for one whole frame.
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
    // The insert succeeds only for a name not seen before, which limits the error to one line per
    // name however often it is polled.
    if (unknownAxes_.insert(std::string(name)).second)
        Log::Error("Input: no axis called '" + std::string(name) + "' (Horizontal, Vertical)");
    return -1;
}

void InputSystem::UpdateAxes(float dt) {
    auto held = [&](KeyCode k) { return keys_[static_cast<int>(k)].held; };
    // Opposite keys cancel out: D with the left arrow gives 0. Two keys for the same direction
    // still give 1.
    digital_[0] = float(held(KeyCode::RightArrow) || held(KeyCode::D)) -
                  float(held(KeyCode::LeftArrow) || held(KeyCode::A));
    digital_[1] = float(held(KeyCode::UpArrow) || held(KeyCode::W)) -
                  float(held(KeyCode::DownArrow) || held(KeyCode::S));
    for (int i = 0; i < 2; ++i) {
        float v = smoothed_[i];
        const float target = digital_[i];
        if (target != 0) {
            if (v != 0 && (v > 0) != (target > 0)) v = 0;  // reversal snaps
            // With dt = 0.1 the step is 0.3, so a held key yields 0.3, 0.6, 0.9 and then 1.
            v = MoveTowards(v, target, kSensitivity * dt);
        } else {
            v = MoveTowards(v, 0, kGravity * dt);
        }
        smoothed_[i] = v;
        const float raw = stickRaw_[i];
        const float m = std::abs(raw);
        // Rescales what lies beyond the dead zone to the full range, so the value starts from 0 at
        // its edge without a jump: a raw -0.595 gives -(0.405 / 0.81) = -0.5.
        stick_[i] = m < kStickDeadZone
                        ? 0
                        : std::copysign((m - kStickDeadZone) / (1 - kStickDeadZone), raw);
    }
}

float InputSystem::GetAxis(std::string_view name) const {
    const int i = AxisIndex(name);
    if (i < 0) return 0;
    // The strongest source wins and nothing is summed, so keyboard and stick together stay within
    // -1..1.
    return LargerMagnitude(smoothed_[i], LargerMagnitude(stick_[i], injectedAxis_[i]));
}

float InputSystem::GetAxisRaw(std::string_view name) const {
    const int i = AxisIndex(name);
    if (i < 0) return 0;
    return LargerMagnitude(digital_[i], LargerMagnitude(stick_[i], injectedAxis_[i]));
}

bool InputSystem::GetMouseButton(int button) const {
    // A button number outside the array reads as not held instead of indexing past it.
    return button >= 0 && button < int(mouse_.size()) && mouse_[button].held;
}
bool InputSystem::GetMouseButtonDown(int button) const {
    return button >= 0 && button < int(mouse_.size()) && mouse_[button].down;
}
bool InputSystem::GetMouseButtonUp(int button) const {
    return button >= 0 && button < int(mouse_.size()) && mouse_[button].up;
}

namespace {
// Rejects None, Count and values cast from outside the range, so the queries below can index keys_
// directly.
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

}  // namespace engine
