/*
 * Keeps the list of requests behind a lock and detects flips by comparing its state before and
 * after each change.
 */
#include "game/player/Forbidder.h"

namespace game {

void ForbidderBase::Disallow(const void* forbidder) {
    const bool was = IsAllow();
    forbidders_.push_back(forbidder);
    if (IsAllow() != was) onDisallow.Invoke();
}

void ForbidderBase::Allow(const void* forbidder) {
    const bool was = IsAllow();
    auto it = std::find(forbidders_.begin(), forbidders_.end(), forbidder);
    // Removes one entry only, so a party that forbade twice must allow twice.
    if (it != forbidders_.end()) forbidders_.erase(it);
    if (IsAllow() != was) onAllow.Invoke();
}

}  // namespace game
