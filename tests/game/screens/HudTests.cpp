/*
 * Tests the heads-up display rows: the mission-step icons against a small level loaded from files,
 * and the lives icons against a hand-set controller. Hud writes the level's assets to a temporary
 * directory, starts a runtime on them and steps it until the level is loaded. Tests then fill or
 * empty places and compare the icons' counts, modes, callbacks, animator triggers and sounds.
 * Callbacks gather in heard and triggers stay set until Triggers() reads them, so a test clears or
 * drains them before the action it wants to measure.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/ui/Text.h"
#include "game/audio/AudioManager.h"
#include "game/core/EventManager.h"
#include "game/core/PlayerSettings.h"
#include "game/level/GameController.h"
#include "game/level/LevelController.h"
#include "game/player/HoldableObject.h"
#include "game/screens/LivePanel.h"
#include "game/screens/LivesPanel.h"
#include "game/screens/MissionStepIcon.h"
#include "game/screens/MissionStepPanel.h"
#include "tests/support/Frame.h"
#include "tests/support/WavFile.h"

using namespace engine;
using namespace game;
namespace fs = std::filesystem;

namespace {

// Builds the JSON of one kinematic mission place, x along the first axis. Place("A1", "A", -2)
// gives an object named A1 at [-2.000000, 0, 0] that takes objects of type @Types/A.
std::string Place(const std::string& name, const std::string& type, float x) {
    return R"({"name": ")" + name + R"(", "transform": {"position": [)" + std::to_string(x) +
           R"(, 0, 0]}, "components": [{"type": "Rigidbody", "isKinematic": true},
              {"type": "HoldableObject", "isMission": true, "holdableType": "@Types/)" +
           type + R"("}]})";
}

// One level with steps [A, B, C]: two A places, one B and one C.
std::string TestDir() {
    // The running test's name is part of the path, so tests don't share files. It has to be called
    // from within a test, since there is no current test info outside one.
    return ::testing::TempDir() + "/hud_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

// Writes the asset tree the runtime loads from and returns its path.
std::string MakeAssets() {
    std::string dir = TestDir() + "/assets";
    // Removes what an earlier run left, so only the files written below can be loaded.
    fs::remove_all(dir);
    for (const char* sub : {"/Types", "/Levels", "/Materials", "/Sounds"})
        fs::create_directories(dir + sub);
    // Each stream is a temporary that closes at the end of its statement, so the file is complete
    // before anything reads it.
    for (const char* t : {"A", "B", "C"})
        std::ofstream(dir + "/Types/" + t + ".json") << R"({"type": "HoldableObjectType"})";
    std::ofstream(dir + "/Materials/Mission.json") << R"({"type": "Material", "shader": "Lit"})";
    testsupport::WriteWav(dir + "/Sounds/Step.wav", 0.1f);
    std::ofstream(dir + "/Levels/Level1 Variant.json")
        << R"({"name": "Level1", "components": [{"type": "Level", "steps": ["@Types/A", "@Types/B", "@Types/C"]}],
              "children": [)"
        << Place("A1", "A", -2) << "," << Place("A2", "A", 0) << "," << Place("B1", "B", 2) << ","
        << Place("C1", "C", 4) << "]}";
    return dir;
}

// A game with its bus, progression, controller, audio manager and the mission-step row.
struct Hud {
    // Being the first member, the runtime is built before the objects below and destroyed after
    // them, the detached icon template included.
    Runtime rt;
    EventManager* bus = SceneObject::Create("bus")->AddComponent<EventManager>();
    GameController* gc = nullptr;
    MissionStepPanel* steps = nullptr;
    std::unique_ptr<SceneObject> iconTemplate = SceneObject::CreateDetached("Icon");
    std::vector<std::string> heard;  // "A:finish", "B:now", ... in call order

    // MakeAssets runs while the runtime's arguments are evaluated, so the files are there before
    // it starts.
    Hud() : rt({.assetsDir = MakeAssets(), .dataDir = TestDir() + "/data"}) {
        SceneObject::Create("levels")->AddComponent<LevelController>();
        auto* audio = SceneObject::Create("audio");
        auto* source = audio->AddComponent<AudioSource>();
        auto* manager = audio->AddComponent<AudioManager>();
        manager->audioSourceSounds = source;
        // Built outside the scene so that the mission material is already set when Adopt brings
        // the controller in.
        auto gcObject = SceneObject::CreateDetached("game");
        gc = gcObject->AddComponent<GameController>();
        gc->missionMaterial = Resources::Load<Material>("Materials/Mission");
        rt.GetScene().Adopt(std::move(gcObject));

        iconTemplate->AddComponent<Text>();
        auto* icon = iconTemplate->AddComponent<MissionStepIcon>();
        icon->countText = iconTemplate->GetComponent<Text>();
        icon->animator = iconTemplate->AddComponent<Animator>();
        auto* row = SceneObject::Create("steps");
        steps = row->AddComponent<MissionStepPanel>();
        steps->missionStepIconTemplate = icon;
        steps->stepsContainer = row->GetTransform();
        steps->newStepSound = Resources::Load<AudioClip>("Sounds/Step");
        // Added before the frames below so that the first load is heard. It runs again on each
        // reload, which is how the rebuilt icons get their recorders.
        bus->AddListener("OnLevelLoaded", Delegate<void()>([this] { Listen(); }));
        // Stops as soon as the level is loaded and gives up after three frames; tests check
        // IsLevelLoaded themselves.
        for (int i = 0; i < 3 && !gc->IsLevelLoaded; ++i) rt.Step(kDt);
    }
    // The live icons in row order, which is the order of the level's steps. A destroyed icon can
    // still be a child of the row, so those are skipped.
    std::vector<MissionStepIcon*> Icons() const {
        std::vector<MissionStepIcon*> out;
        for (int i = 0; i < steps->stepsContainer->ChildCount(); ++i) {
            SceneObject* o = steps->stepsContainer->GetChild(i)->GetSceneObject();
            if (!o->IsDestroyed()) out.push_back(o->GetComponent<MissionStepIcon>());
        }
        return out;
    }
    // Records every mode callback of the current icons, named by step.
    void Listen() {
        auto icons = Icons();
        for (size_t i = 0; i < icons.size(); ++i) {
            // Icon 0 becomes "A", icon 1 "B" and so on. The lambdas copy the name because it is
            // gone after this pass of the loop.
            const std::string n(1, static_cast<char>('A' + i));
            icons[i]->onFuture.AddListener({[this, n] { heard.push_back(n + ":future"); }});
            icons[i]->onNow.AddListener({[this, n] { heard.push_back(n + ":now"); }});
            icons[i]->onFinish.AddListener({[this, n] { heard.push_back(n + ":finish"); }});
        }
    }
    // The triggers set since the last call, as "A:Activate", and clears them.
    std::vector<std::string> Triggers() {
        std::vector<std::string> out;
        auto icons = Icons();
        for (size_t i = 0; i < icons.size(); ++i)
            for (const char* t : {"Activate", "Disactivate"})
                if (icons[i]->animator->GetBool(t)) {
                    out.push_back(std::string(1, static_cast<char>('A' + i)) + ":" + t);
                    // Without the reset the next call would report this trigger again.
                    icons[i]->animator->ResetTrigger(t);
                }
        return out;
    }
    std::vector<std::string> Counts() {
        std::vector<std::string> out;
        for (auto* icon : Icons()) out.push_back(icon->countText->text);
        return out;
    }
    HoldableObject* Get(const std::string& name) {
        for (auto* h : FindObjectsOfType<HoldableObject>(true))
            if (h->GetName() == name) return h;
        return nullptr;
    }
    // Installs a new object of the place's own type directly, with no player or carrying involved.
    void Fill(const std::string& name) {
        HoldableObject* place = Get(name);
        auto* o = SceneObject::Create("obj")->AddComponent<HoldableObject>();
        o->GetSceneObject()->AddComponent<Rigidbody>();
        o->holdableType = place->holdableType;
        place->SetInstalledObject(o);
    }
    // A running total for the whole audio system, so tests compare the difference between two
    // readings.
    int Played() { return rt.Get<AudioSystem>().PlayCount(); }
};

using V = std::vector<std::string>;
}  // namespace

// With reduced motion the icons change colour without hopping or dipping.
TEST(MissionStepPanel, WithReducedMotionTheIconsChangeWithoutMoving) {
    Hud hud;
    ASSERT_TRUE(hud.gc->IsLevelLoaded);
    // Drains the "A:Activate" left by loading, so the empty result below speaks only for the two
    // fills.
    hud.Triggers();
    PlayerSettings::Current()->SetReducedMotion(true);
    hud.Fill("A1");
    hud.Fill("A2");
    EXPECT_EQ(hud.Counts(), (V{"0", "1", "1"}));
    EXPECT_EQ(hud.Triggers(), V{});
    // The step still moved on: B is current although no trigger was set for it.
    EXPECT_EQ(*hud.Icons()[1]->GetModeType, MissionStepIcon::ModeType::now);
}

TEST(MissionStepPanel, IconsFollowTheStepsThroughFillsAndEmpties) {
    Hud hud;
    ASSERT_TRUE(hud.gc->IsLevelLoaded);
    ASSERT_EQ(hud.Icons().size(), 3u);
    // The counts are places still open: two for A, one each for B and C.
    EXPECT_EQ(hud.Counts(), (V{"2", "1", "1"}));
    std::vector<MissionStepIcon::ModeType> modes;
    for (auto* icon : hud.Icons()) modes.push_back(*icon->GetModeType);
    using M = MissionStepIcon::ModeType;
    EXPECT_EQ(modes, (std::vector<M>{M::now, M::future, M::future}));
    EXPECT_EQ(hud.Triggers(), (V{"A:Activate"}));

    // Both A places: A done, B current; the sound once, for A.
    hud.heard.clear();
    hud.Fill("A1");
    hud.Fill("A2");
    EXPECT_EQ(hud.Counts(), (V{"0", "1", "1"}));
    // Covers both fills. The first only lowers A's count from 2 to 1; the second finishes A and
    // makes B current.
    EXPECT_EQ(hud.Triggers(), (V{"A:Disactivate", "B:Activate"}));
    int played = hud.Played();
    hud.heard.clear();
    hud.Fill("B1");
    // Both finished icons run onFinish, so the sound plays twice.
    EXPECT_EQ(hud.heard, (V{"A:finish", "B:finish", "C:now"}));
    EXPECT_EQ(hud.Played() - played, 2);
    // A ran onFinish again but set no trigger: callbacks run on every refresh, triggers only when
    // a step's mode changes.
    EXPECT_EQ(hud.Triggers(), (V{"B:Disactivate", "C:Activate"}));

    // An A place emptied: A current again, B stays done (one more sound), C back to future
    // without a trigger.
    played = hud.Played();
    hud.heard.clear();
    // Installing null empties the place, so A's count goes from 0 back to 1.
    hud.Get("A1")->SetInstalledObject(nullptr);
    EXPECT_EQ(hud.heard, (V{"A:now", "B:finish", "C:future"}));
    EXPECT_EQ(hud.Played() - played, 1);
    EXPECT_EQ(hud.Triggers(), (V{"A:Activate"}));
    EXPECT_EQ(hud.Counts(), (V{"1", "0", "1"}));
}

TEST(MissionStepPanel, AReloadRebuildsTheRowAndOldIconsStopListening) {
    Hud hud;
    // These pointers are kept only to compare addresses; the icons behind them may be gone after
    // the reload.
    auto old = hud.Icons();
    hud.gc->LoadLevel();
    for (int i = 0; i < 3; ++i) hud.rt.Step(kDt);
    auto fresh = hud.Icons();
    ASSERT_EQ(fresh.size(), 3u);
    for (auto* icon : fresh) EXPECT_EQ(std::find(old.begin(), old.end(), icon), old.end());
    // A new icon's history starts empty: the current step is activated, nothing deactivated.
    EXPECT_EQ(hud.Triggers(), (V{"A:Activate"}));
    hud.heard.clear();
    hud.Fill("A1");
    // One fill refreshes each icon once, here A as now and B and C as future. Old icons still
    // listening would add to the three.
    EXPECT_EQ(hud.heard.size(), 3u);  // only the three live icons refresh
}

TEST(LivesPanel, LightsTheFirstLivesOnEveryChange) {
    Runtime rt;
    auto* bus = SceneObject::Create("bus")->AddComponent<EventManager>();
    auto* gc = SceneObject::Create("gc")->AddComponent<GameController>();
    gc->SetLivesCount(2);
    // Lives and the loaded flag are set before the panel enters the scene, so its first lighting
    // already has two lives to show.
    gc->IsLevelLoaded = true;
    auto icon = SceneObject::CreateDetached("Life");
    auto* life = icon->AddComponent<LivePanel>();
    life->animator = icon->AddComponent<Animator>();
    auto object = SceneObject::CreateDetached("Lives");
    auto stale = SceneObject::CreateDetached("placeholder");  // an icon left in the template
    object->AdoptChild(std::move(stale));
    auto* panel = object->AddComponent<LivesPanel>();
    panel->livePanelTemplate = life;
    // Entering the scene is what builds the icons: the three are there right after it, with no
    // frame stepped.
    rt.GetScene().Adopt(std::move(object));
    ASSERT_EQ(panel->livePanels.size(), 3u);
    V calls;
    for (size_t i = 0; i < 3; ++i) {
        panel->livePanels[i]->onActivate.AddListener(
            {[&calls, i] { calls.push_back("on" + std::to_string(i)); }});
        panel->livePanels[i]->onDisactivate.AddListener(
            {[&calls, i] { calls.push_back("off" + std::to_string(i)); }});
    }
    std::vector<bool> lit;
    for (auto& p : panel->livePanels) lit.push_back(p->animator->GetBool("Active"));
    // Two lives light icons 0 and 1 and leave icon 2 dark.
    EXPECT_EQ(lit, (std::vector<bool>{true, true, false}));
    bus->InvokeEvent("OnLivesCountChanged", 2);  // unchanged: every icon is called again
    EXPECT_EQ(calls, (V{"on0", "on1", "off2"}));
    // The placeholder's removal is only checked after a frame, when three children remain, one for
    // each life icon.
    rt.Step(kDt);
    EXPECT_EQ(panel->GetTransform()->ChildCount(), 3);  // the placeholder is gone
}
