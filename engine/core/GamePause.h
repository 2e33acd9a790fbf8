#pragma once

// Whether game time stands still. While paused the runtime runs its frames with a scaled delta
// of 0: physics, animators, movement and routines waiting for seconds stand still, while
// unscaled time goes on so that menus still animate and react. The sound subsystem pauses its
// channels and music for as long as the game is paused.
//
// Pause requests are counted by requester, like a lock: the game is paused while anybody holds
// one. The application holds its own request while the window has lost focus or the app is in
// the background (a phone's will-enter-background). When it comes back that request goes, so
// the game resumes by itself, unless game code has asked to hold the pause on return
// (SetHoldOnReturn): then the application's request is kept as a held one until Resume() (the
// pause panel's resume button).
//
// Listeners run right after every flip between paused and running, in subscription order.

#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "engine/core/TokenListeners.h"

namespace engine {

class GamePause {
public:
    bool IsPaused() const { return !requesters_.empty(); }
    // True while the application is unfocused or in the background.
    bool IsApplicationAway() const { return !hasFocus_ || inBackground_; }
    // True while a pause kept after the application's return waits for Resume().
    bool IsHeld() const { return requesters_.count(kHeld) > 0; }

    // Counted by requester: one request per requester, taken back by Unpause with the same one.
    void Pause(const void* requester);
    void Unpause(const void* requester);
    // Takes back the pause held since the application's return (see SetHoldOnReturn).
    void Resume();
    void SetHoldOnReturn(bool hold) { holdOnReturn_ = hold; }
    bool HoldOnReturn() const { return holdOnReturn_; }

    // fn(paused) after every flip; returns a token for RemoveListener.
    int AddListener(std::function<void(bool)> fn);
    void RemoveListener(int token);

    // Called by the runtime on the application's focus and background notifications.
    void SetApplicationFocus(bool hasFocus);
    void SetApplicationBackground(bool inBackground);

private:
    static inline const char kApplicationTag = 0;
    static inline const char kHeldTag = 0;
    static constexpr const void* kApplication = &kApplicationTag;
    static constexpr const void* kHeld = &kHeldTag;

    void ApplicationChanged();
    void Change(const std::function<void()>& edit);

    std::set<const void*> requesters_;
    TokenListeners<bool> listeners_;
    bool hasFocus_ = true;
    bool inBackground_ = false;
    bool holdOnReturn_ = false;
};

}  // namespace engine
