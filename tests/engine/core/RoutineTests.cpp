/*
 * Steps a Runtime by hand and checks when coroutines resume within a frame and what ends them. The
 * Timeline component supplies most of the routines; they leave their traces in a log stamped with
 * frame numbers, which LateUpdate shares, or in a tick counter. StartRoutine runs a routine up to
 * its first wait at once, so the expected values include that part before any Step. The later
 * parts run as frames are stepped.
 */
#include <gtest/gtest.h>

#include "CoreTestComponents.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

using namespace engine;

namespace {
class Timeline : public Behaviour {
public:
    // Entries read name@frame. LateUpdate writes here too, so the order shows on which side of it
    // a wait resumes.
    std::vector<std::string> log;
    Routine Waits() {
        log.push_back("start@" + std::to_string(Time::FrameCount()));
        co_await Seconds(1);
        log.push_back("1s@" + std::to_string(Time::FrameCount()));
        // The nested routine starts in the same frame, and this one goes on in the frame in which
        // it ends, so the nesting itself costs no frame.
        co_await Inner();
        log.push_back("after-inner@" + std::to_string(Time::FrameCount()));
        co_await EndOfFrame();
        log.push_back("eof@" + std::to_string(Time::FrameCount()));
        co_await NextFrame();
        log.push_back("next@" + std::to_string(Time::FrameCount()));
    }
    Routine Inner() {
        log.push_back("inner@" + std::to_string(Time::FrameCount()));
        co_await NextFrame();
        log.push_back("inner-done@" + std::to_string(Time::FrameCount()));
    }
    Routine Forever() {
        for (;;) {
            // Counts once at the start and once per resumed frame: two steps after the start make
            // 3.
            ticks++;
            co_await NextFrame();
        }
    }
    Routine Throws() {
        co_await NextFrame();
        throw std::runtime_error("boom");
    }
    Routine StopsItself() {
        co_await NextFrame();
        // This stops the running routine as well. Its body still runs on to the next co_await, but
        // is not resumed from there.
        StopAllRoutines();
        co_await NextFrame();
        ticks += 100;  // never reached
    }
    void LateUpdate() override { log.push_back("late@" + std::to_string(Time::FrameCount())); }
    int ticks = 0;
};
}  // namespace

TEST(Routine, WaitsRunAtTheirPlacesInTheFrame) {
    Runtime rt;
    auto* t = SceneObject::Create("t")->AddComponent<Timeline>();
    Time::SetTimeScale(0.5f);  // one second of game time takes two of real time
    rt.Step(0.5f);             // frame 1
    // Drops the late@1 entry of the frame stepped before the start.
    t->log.clear();
    t->StartRoutine(t->Waits());
    EXPECT_EQ(t->log, (std::vector<std::string>{"start@1"}));
    t->log.clear();
    for (int i = 0; i < 4; ++i) rt.Step(0.5f);  // frames 2..5: game time 0.25 each
    // 1 s of game time passes at frame 5; the nested routine starts at once, then the frame's
    // LateUpdate runs.
    EXPECT_EQ(t->log, (std::vector<std::string>{"late@2", "late@3", "late@4", "1s@5", "inner@5", "late@5"}));
    t->log.clear();
    rt.Step(0.5f);  // frame 6: inner resumes, outer waits for the end of the frame
    EXPECT_EQ(t->log, (std::vector<std::string>{"inner-done@6", "after-inner@6", "late@6", "eof@6"}));
    t->log.clear();
    rt.Step(0.5f);
    // NextFrame resumes ahead of LateUpdate, whereas EndOfFrame came after it in frame 6.
    EXPECT_EQ(t->log, (std::vector<std::string>{"next@7", "late@7"}));
}

TEST(Routine, SwitchingOffOrDestroyingStopsRoutines) {
    Runtime rt;
    auto* o = SceneObject::Create("o");
    auto* t = o->AddComponent<Timeline>();
    t->StartRoutine(t->Forever());
    rt.Step(0.1f);
    rt.Step(0.1f);
    EXPECT_EQ(t->ticks, 3);
    // Switching the object off ends the routine for good: switching it on again does not revive
    // it, so the count stays at 3.
    o->SetActive(false);
    o->SetActive(true);
    rt.Step(0.1f);
    EXPECT_EQ(t->ticks, 3);
    EXPECT_EQ(rt.Routines().Count(), 0u);
    t->StartRoutine(t->Forever());
    Destroy(o);
    rt.Step(0.1f);
    rt.Step(0.1f);
    EXPECT_EQ(rt.Routines().Count(), 0u);
}

TEST(Routine, DisablingABehaviourKeepsItsRoutines) {
    Runtime rt;
    auto* t = SceneObject::Create("o")->AddComponent<Timeline>();
    t->StartRoutine(t->Forever());
    // Unlike switching off the object, this leaves the routine alive: one tick at the start and
    // one in the step.
    t->SetEnabled(false);
    rt.Step(0.1f);
    EXPECT_EQ(t->ticks, 2);
}

TEST(Routine, StoppingFromInsideAndFailuresAreSafe) {
    Runtime rt;
    LogCapture log;
    auto* t = SceneObject::Create("o")->AddComponent<Timeline>();
    // The order of these two starts matters: StopsItself resumes first in the next frame and stops
    // Throws before it gets to its throw.
    t->StartRoutine(t->StopsItself());
    t->StartRoutine(t->Throws());
    for (int i = 0; i < 3; ++i) rt.Step(0.1f);
    EXPECT_EQ(t->ticks, 0);
    EXPECT_EQ(rt.Routines().Count(), 0u);
    EXPECT_EQ(log.Errors().size(), 0u);  // the failing routine was stopped with the other
    auto* u = SceneObject::Create("u")->AddComponent<Timeline>();
    u->StartRoutine(u->Throws());
    // On its own the routine does throw in this step; the exception becomes one error line and
    // does not escape Step.
    rt.Step(0.1f);
    rt.Step(0.1f);
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("boom"), std::string::npos);
}

TEST(Routine, WaitWhileChecksFromTheNextFrame) {
    Runtime rt;
    auto* t = SceneObject::Create("o")->AddComponent<Timeline>();
    bool hold = true;
    int done = 0;
    struct Holder {
        // The coroutine keeps these references across its waits, so both variables must outlive
        // it; it ends in frame 3, while they are still in scope.
        static Routine Run(bool& hold, int& done) {
            co_await WaitWhile([&] { return hold; });
            done = Time::FrameCount();
        }
    };
    t->StartRoutine(Holder::Run(hold, done));
    rt.Step(0.1f);
    rt.Step(0.1f);
    EXPECT_EQ(done, 0);
    hold = false;
    rt.Step(0.1f);
    EXPECT_EQ(done, 3);
}
