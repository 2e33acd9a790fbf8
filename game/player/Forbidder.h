#pragma once

// Counted locks on one ability of one object (may this character move, may this holder pick
// up, may this door open). Any number of parties can forbid at once; the ability is allowed
// again only when every one of them has taken its request back. A request names its requester
// (any object: a component, a tree task, the owner itself), so one party cannot lift another's.
// The lock announces each flip between allowed and forbidden, once per flip, after the change.

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/core/Delegate.h"

namespace game {

class ForbidderBase {
public:
    virtual ~ForbidderBase() = default;

    // True exactly when nobody forbids.
    bool IsAllow() const { return forbidders_.empty(); }
    // Requesters in request order; one may stand in it several times.
    const std::vector<const void*>& forbidders() const { return forbidders_; }

    engine::CallbackList<> onAllow;     // forbidden -> allowed
    engine::CallbackList<> onDisallow;  // allowed -> forbidden

protected:
    virtual void Disallow(const void* forbidder);
    virtual void Allow(const void* forbidder);

private:
    std::vector<const void*> forbidders_;
};

// The lock used throughout the game.
class Forbidder : public ForbidderBase {
public:
    void Disallow(const void* forbidder) override { ForbidderBase::Disallow(forbidder); }
    void Allow(const void* forbidder) override { ForbidderBase::Allow(forbidder); }
    void Set(const void* obj, bool isAllow) { isAllow ? Allow(obj) : Disallow(obj); }
    explicit operator bool() const { return IsAllow(); }
};

// A lock whose requests carry a value each.
template <class T>
class TypedForbidder : public ForbidderBase {
public:
    const std::vector<std::pair<const void*, T>>& forbiddersDictList() const { return pairs_; }

    void Disallow(const void* forbidder, T t) {
        pairs_.emplace_back(forbidder, std::move(t));
        Disallow(forbidder);
    }
    // Drops the requester's first pair (if any), then takes one request back.
    void Allow(const void* forbidder) override {
        auto it = std::find_if(pairs_.begin(), pairs_.end(),
                               [&](const auto& p) { return p.first == forbidder; });
        if (it != pairs_.end()) pairs_.erase(it);
        ForbidderBase::Allow(forbidder);
    }

protected:
    void Disallow(const void* forbidder) override { ForbidderBase::Disallow(forbidder); }

private:
    std::vector<std::pair<const void*, T>> pairs_;
};

}  // namespace game
