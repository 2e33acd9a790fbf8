/*
 * Keeps the set of pause requests and tells listeners about each flip. Edits to the set run inside
 * Change, which compares the state before and after. With two requesters, the second Pause and the
 * first Unpause therefore notify nobody.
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
    listeners_.emplace_back(nextToken_, std::move(fn));
    return nextToken_++;
}

void GamePause::RemoveListener(int token) {
    std::erase_if(listeners_, [&](const auto& l) { return l.first == token; });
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
        // Being unfocused and in the background can overlap, so the request goes only when both
        // have ended. Only an erase that really removed it can leave a held pause, so a repeated
        // focus notification adds none.
        if (IsApplicationAway()) {
            requesters_.insert(kApplication);
        } else if (requesters_.erase(kApplication) && holdOnReturn_) {
            requesters_.insert(kHeld);
        }
    });
}

void GamePause::Change(const std::function<void()>& edit) {
    const bool before = IsPaused();
    edit();
    const bool now = IsPaused();
    if (before == now) return;
    // A listener may add or remove listeners: walk a snapshot of the tokens.
    std::vector<int> tokens;
    for (const auto& [token, fn] : listeners_) tokens.push_back(token);
    for (int token : tokens) {
        auto it = std::find_if(listeners_.begin(), listeners_.end(),
                               [&](const auto& l) { return l.first == token; });
        // An earlier listener removed this one.
        if (it == listeners_.end()) continue;
        // Copied, so that a listener removing itself does not destroy the function being run.
        auto fn = it->second;
        fn(now);
    }
}

}  // namespace engine
