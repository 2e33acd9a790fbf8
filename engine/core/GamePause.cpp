/*
 * Keeps a set of pause requesters and tells listeners when it stops or starts being empty. Each
 * edit goes through Change, which compares the state before and after, so a second requester or an
 * unknown Unpause notifies nobody.
 */
#include "engine/core/GamePause.h"

#include <algorithm>

namespace engine {

void GamePause::Pause(const void* requester) {
    Change([&] { requesters_.insert(requester); });
}

void GamePause::Unpause(const void* requester) {
    Change([&] { requesters_.erase(requester); });
}

void GamePause::Resume() {
    Unpause(kHeld);
}

int GamePause::AddListener(std::function<void(bool)> fn) {
    return listeners_.Add(std::move(fn));
}

void GamePause::RemoveListener(int token) {
    listeners_.Remove(token);
}

void GamePause::SetApplicationFocus(bool hasFocus) {
    hasFocus_ = hasFocus;
    ApplicationChanged();
}

void GamePause::SetApplicationBackground(bool inBackground) {
    inBackground_ = inBackground;
    ApplicationChanged();
}

void GamePause::ApplicationChanged() {
    Change([&] {
        if (IsApplicationAway()) {
            requesters_.insert(kApplication);
        } else if (requesters_.erase(kApplication) && holdOnReturn_) {
            // Swapping both requests within one edit hides the moment between them from listeners.
            // The erase succeeds only if the application's request was there, so repeated focus
            // notices add no hold.
            requesters_.insert(kHeld);
        }
    });
}

void GamePause::Change(const std::function<void()>& edit) {
    const bool before = IsPaused();
    edit();
    const bool now = IsPaused();
    if (before == now) return;
    listeners_.Invoke(now);
}

}  // namespace engine
