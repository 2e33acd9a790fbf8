#include <gtest/gtest.h>

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"

using namespace engine;

namespace {
class Waiter : public Behaviour {
public:
    bool done = false;
    Routine Wait() {
        co_await Seconds(0.5f);
        done = true;
    }
};
}  // namespace

// Focus loss and the background each pause game time until the application is back: scaled
// time and second waits stand still, unscaled time goes on, listeners hear each flip once.
TEST(GamePause, ApplicationAwayStopsGameTimeUntilItReturns) {
    Runtime rt;
    auto* waiter = SceneObject::Create("W")->AddComponent<Waiter>();
    waiter->StartRoutine(waiter->Wait());
    std::vector<bool> flips;
    rt.GetPause().AddListener([&](bool paused) { flips.push_back(paused); });

    rt.Step(0.1f);
    rt.SetFocus(false);
    rt.SetPaused(true);  // will-enter-background while unfocused: still one pause
    const double before = Time::TimeSinceStart();
    for (int i = 0; i < 30; ++i) rt.Step(0.1f);
    EXPECT_TRUE(rt.GetPause().IsPaused());
    EXPECT_EQ(Time::DeltaTime(), 0.f);
    EXPECT_FLOAT_EQ(Time::UnscaledDeltaTime(), 0.1f);
    EXPECT_DOUBLE_EQ(Time::TimeSinceStart(), before);
    EXPECT_FALSE(waiter->done);

    rt.SetPaused(false);  // back from the background but still unfocused
    rt.Step(0.1f);
    EXPECT_TRUE(rt.GetPause().IsPaused());
    rt.SetFocus(true);
    EXPECT_FALSE(rt.GetPause().IsPaused());
    for (int i = 0; i < 5; ++i) rt.Step(0.1f);
    EXPECT_TRUE(waiter->done);
    EXPECT_EQ(flips, (std::vector<bool>{true, false}));
}

// A pause panel keeps the game paused after the return until its resume button, and its own
// requests are counted per requester beside the application's.
TEST(GamePause, HeldOnReturnUntilResumeAndCountedByRequester) {
    GamePause pause;
    std::vector<bool> flips;
    pause.AddListener([&](bool paused) { flips.push_back(paused); });
    pause.SetHoldOnReturn(true);
    pause.SetApplicationFocus(false);
    pause.SetApplicationFocus(true);
    EXPECT_TRUE(pause.IsPaused());
    EXPECT_TRUE(pause.IsHeld());
    pause.Resume();
    EXPECT_FALSE(pause.IsPaused());

    int panel = 0, shop = 0;
    pause.Pause(&panel);
    pause.Pause(&panel);
    pause.Pause(&shop);
    pause.Unpause(&panel);
    EXPECT_TRUE(pause.IsPaused());
    pause.Unpause(&shop);
    EXPECT_FALSE(pause.IsPaused());
    pause.Unpause(&shop);  // a request not held changes nothing
    EXPECT_EQ(flips, (std::vector<bool>{true, false, true, false}));
}
