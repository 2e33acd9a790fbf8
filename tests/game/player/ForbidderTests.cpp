/*
 * Checks a lock that counts requests: it allows only while nobody's request against it is
 * outstanding, and raises an event when it changes between the two states. Watched logs those
 * changes while a table of Disallow and Allow steps is replayed. The typed variant also keeps a
 * value with each request.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/player/Forbidder.h"

using game::Forbidder;
using game::TypedForbidder;

namespace {
struct Watched {
    Forbidder lock;
    std::vector<std::string> flips;
    Watched() {
        // The callback asks the lock itself, so "?" is logged if the event fires before the new
        // state can be read.
        lock.onAllow.Add(engine::Delegate<void()>([this] { flips.push_back(lock.IsAllow() ? "allow" : "?"); }));
        lock.onDisallow.Add(
            engine::Delegate<void()>([this] { flips.push_back(lock.IsAllow() ? "?" : "disallow"); }));
    }
};
const int A = 0, B = 0;  // two requesters: two distinct addresses
}  // namespace

TEST(Forbidder, CountsRequestsAndAnnouncesEachFlipOnce) {
    struct Step {
        char op;  // 'd' disallow, 'a' allow
        const void* who;
        bool allowedAfter;
        // The whole log so far, so a surplus event fails at the step that raised it.
        std::vector<std::string> flipsAfter;
    };
    const std::vector<std::vector<Step>> cases = {
        // Disallow(A) twice, then Allow(A) twice.
        {{'d', &A, false, {"disallow"}}, {'d', &A, false, {"disallow"}},
         {'a', &A, false, {"disallow"}}, {'a', &A, true, {"disallow", "allow"}}},
        // Disallow(A), Disallow(B), Allow(A) stays forbidden; Allow(B) allows.
        {{'d', &A, false, {"disallow"}}, {'d', &B, false, {"disallow"}},
         {'a', &A, false, {"disallow"}}, {'a', &B, true, {"disallow", "allow"}}},
        // Taking back a request never made changes nothing.
        {{'a', &A, true, {}}},
    };
    for (size_t c = 0; c < cases.size(); ++c) {
        Watched w;
        for (const Step& s : cases[c]) {
            s.op == 'd' ? w.lock.Disallow(s.who) : w.lock.Allow(s.who);
            EXPECT_EQ(w.lock.IsAllow(), s.allowedAfter) << "case " << c;
            EXPECT_EQ(static_cast<bool>(w.lock), s.allowedAfter) << "case " << c;
            EXPECT_EQ(w.flips, s.flipsAfter) << "case " << c;
        }
    }
}

TEST(Forbidder, SetAndNullRequesters) {
    Forbidder f;
    // A null requester counts like any other: false adds one request, true takes one back.
    f.Set(nullptr, false);
    EXPECT_FALSE(f.IsAllow());
    EXPECT_EQ(f.forbidders().size(), 1u);
    f.Set(nullptr, true);
    EXPECT_TRUE(f.IsAllow());
}

TEST(TypedForbidder, AllowDropsTheRequestersFirstPair) {
    TypedForbidder<int> f;
    int flips = 0;
    f.onDisallow.Add(engine::Delegate<void()>([&] { ++flips; }));
    f.Disallow(&A, 1);
    f.Disallow(&A, 2);
    // Takes out (A, 1), the earlier pair, and leaves (A, 2). One request remains, so the lock
    // stays shut and no second event follows.
    f.Allow(&A);
    ASSERT_EQ(f.forbiddersDictList().size(), 1u);
    EXPECT_EQ(f.forbiddersDictList()[0].first, &A);
    EXPECT_EQ(f.forbiddersDictList()[0].second, 2);
    // The plain list must shrink along with the pairs, or the lock would never open again.
    EXPECT_EQ(f.forbidders().size(), 1u);
    EXPECT_FALSE(f.IsAllow());
    EXPECT_EQ(flips, 1);
    f.Allow(&B);  // no pair, no request: unchanged
    EXPECT_EQ(f.forbidders().size(), 1u);
}
