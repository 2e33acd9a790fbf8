/*
 * Runs the tutorial card and the in-level arrows, using an EventManager both to feed them events
 * and to hear theirs. The card's memory of having been seen lives in the preferences under the
 * data directory, so tests start from an emptied directory and reuse it to imitate later launches.
 * The arrow tests send pick-up and install events by hand and watch which arrow is active.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Prefs.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "game/core/EventManager.h"
#include "game/player/Character.h"
#include "game/player/HoldableObject.h"
#include "game/player/Holder.h"
#include "game/screens/GamePlayTutorial.h"
#include "game/screens/TutorialPanel.h"
#include "tests/support/Frame.h"

using namespace engine;
using namespace game;

namespace {

// One start of the game with a tutorial panel; returns the tutorial events of its first frame.
std::vector<std::string> Launch(const std::string& data, bool showAlways, bool reachTheEnd) {
    // The Runtime lasts for one call, so the data directory is all that carries over from one
    // launch to the next.
    Runtime rt({.dataDir = data});
    auto* bus = SceneObject::Create("bus")->AddComponent<EventManager>();
    std::vector<std::string> heard;
    // The listeners are in place before the panel exists, so nothing it announces while starting
    // is missed.
    for (const char* e : {"OnTutorialStart", "OnTutorialFinish"})
        bus->AddListener(e, Delegate<void()>([&heard, e] { heard.push_back(e); }));
    auto* panel = SceneObject::Create("tutorial")->AddComponent<TutorialPanel>();
    panel->showAlways = showAlways;
    rt.Step(kDt);
    // Reaching the end stores the seen flag but raises no finish event by itself, which is why a
    // launch that gets here still returns just "OnTutorialStart".
    if (reachTheEnd) panel->ActivateContinue();
    return heard;
}
}  // namespace

TEST(TutorialPanel, ShownUntilItsEndIsReachedOnce) {
    const std::string data = ::testing::TempDir() + "/tutorial_key";
    // A flag left by an earlier run would make the first launch skip the card.
    std::filesystem::remove_all(data);
    using V = std::vector<std::string>;
    EXPECT_EQ(Launch(data, false, false), (V{"OnTutorialStart"}));  // left without reaching the end
    EXPECT_EQ(Launch(data, false, true), (V{"OnTutorialStart"}));
    {
        // The block ends this Runtime before the next Launch opens its own on the same directory.
        Runtime rt({.dataDir = data});
        EXPECT_EQ(rt.GetPrefs().GetInt("TutorialWasShown", 0), 1);
    }
    // With the flag stored, the panel goes straight to "OnTutorialFinish" in its first frame, with
    // no start event. In the next launch showAlways overrules the flag.
    EXPECT_EQ(Launch(data, false, false), (V{"OnTutorialFinish"}));
    EXPECT_EQ(Launch(data, true, false), (V{"OnTutorialStart"}));
}

TEST(TutorialPanel, TheGameStandsStillWhileTheCardIsUp) {
    const std::string data = ::testing::TempDir() + "/tutorial_pause";
    std::filesystem::remove_all(data);
    Runtime rt({.dataDir = data});
    SceneObject::Create("bus")->AddComponent<EventManager>();
    auto* panel = SceneObject::Create("tutorial")->AddComponent<TutorialPanel>();
    rt.Step(kDt);
    EXPECT_TRUE(rt.GetPause().IsPaused());
    // ActivateContinue stores the seen flag and Continue closes the card. The rest of the test
    // relies on that flag being set.
    panel->ActivateContinue();
    panel->Continue();
    EXPECT_FALSE(rt.GetPause().IsPaused());

    // A card that goes with its scene takes its pause with it; a skipped one never pauses.
    auto* again = SceneObject::Create("again")->AddComponent<TutorialPanel>();
    // Without showAlways this second card would be skipped, and there would be no pause to take
    // away.
    again->showAlways = true;
    rt.Step(kDt);
    EXPECT_TRUE(rt.GetPause().IsPaused());
    engine::Destroy(again->GetSceneObject());
    rt.Step(kDt);
    EXPECT_FALSE(rt.GetPause().IsPaused());
    // This one keeps the default showAlways, so the flag stored above makes it skip.
    SceneObject::Create("skipped")->AddComponent<TutorialPanel>();
    rt.Step(kDt);
    EXPECT_FALSE(rt.GetPause().IsPaused());
}

TEST(GamePlayTutorial, ArrowsFollowThePlayersCarryAndAnyInstall) {
    Runtime rt;
    auto* bus = SceneObject::Create("bus")->AddComponent<EventManager>();
    // The character link matters: the pick-up event carries a Holder, and its character's control
    // type tells the player from a guard.
    auto makeHolder = [](Character::ControlType type) {
        auto* o = SceneObject::Create("someone");
        auto* c = o->AddComponent<Character>();
        c->SetControlType(type);
        auto* h = o->AddComponent<Holder>();
        h->character = c;
        return h;
    };
    Holder* guard = makeHolder(Character::ControlType::AI);
    Holder* player = makeHolder(Character::ControlType::player);
    auto* crate = SceneObject::Create("crate")->AddComponent<HoldableObject>();

    // The level is built detached so that both arrows are assigned before the tutorial comes to
    // life on adoption. The raw pointers are taken first because the owning pointers are moved
    // away.
    auto level = SceneObject::CreateDetached("Level");
    auto from = SceneObject::CreateDetached("ArrowFrom");
    auto to = SceneObject::CreateDetached("ArrowTo");
    SceneObject* arrowFrom = from.get();
    SceneObject* arrowTo = to.get();
    level->AdoptChild(std::move(from));
    level->AdoptChild(std::move(to));
    auto* tutorial = level->AddComponent<GamePlayTutorial>();
    tutorial->arrowFrom = arrowFrom;
    tutorial->arrowTo = arrowTo;
    int gets = 0, installs = 0;
    tutorial->onGetObject.AddListener({[&] { ++gets; }});
    tutorial->onInstallObject.AddListener({[&] { ++installs; }});
    SceneObject* levelObject = level.get();
    rt.GetScene().Adopt(std::move(level));
    EXPECT_TRUE(arrowFrom->ActiveSelf());
    EXPECT_FALSE(arrowTo->ActiveSelf());

    // A guard picking something up must change neither the arrows nor the count.
    bus->InvokeEvent("OnGetObject", HolderObjectPair{guard, crate});
    EXPECT_TRUE(arrowFrom->ActiveSelf());
    EXPECT_EQ(gets, 0);
    bus->InvokeEvent("OnGetObject", HolderObjectPair{player, crate});
    EXPECT_FALSE(arrowFrom->ActiveSelf());
    EXPECT_TRUE(arrowTo->ActiveSelf());
    EXPECT_EQ(gets, 1);
    // The install event names the object but no holder, so it counts whoever did the installing.
    bus->InvokeEvent("OnWasInstalled", crate);
    EXPECT_FALSE(arrowTo->ActiveSelf());
    EXPECT_EQ(installs, 1);

    // The level goes: its tutorial leaves the bus.
    const size_t before = bus->ListenerCount("OnGetObject") + bus->ListenerCount("OnWasInstalled");
    // The sum over both events must drop by two, and the step gives the destruction a frame to
    // take effect.
    Destroy(levelObject);
    rt.Step(kDt);
    EXPECT_EQ(bus->ListenerCount("OnGetObject") + bus->ListenerCount("OnWasInstalled"), before - 2);
    // A listener still on the bus would raise gets to 2 here.
    bus->InvokeEvent("OnGetObject", HolderObjectPair{player, crate});
    EXPECT_EQ(gets, 1);
}

// An installation switches the second arrow off even before any pick-up.
TEST(GamePlayTutorial, AnInstallBeforeAnyPickUpHidesTheSecondArrow) {
    Runtime rt;
    auto* bus = SceneObject::Create("bus")->AddComponent<EventManager>();
    auto* tutorial = SceneObject::Create("tutorial")->AddComponent<GamePlayTutorial>();
    auto* to = SceneObject::Create("to");
    tutorial->arrowTo = to;
    // The arrow is switched on by hand so that the install has something to hide. arrowFrom stays
    // unset, and the handler has to cope with that.
    to->SetActive(true);
    // The cast gives the event its HoldableObject pointer payload type; a bare nullptr would have
    // a type of its own.
    bus->InvokeEvent("OnWasInstalled", static_cast<HoldableObject*>(nullptr));
    EXPECT_FALSE(to->ActiveSelf());
}
