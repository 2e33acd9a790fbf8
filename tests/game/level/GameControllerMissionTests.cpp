/*
 * Writes two small levels as JSON into a temporary resources root, loads them through the real
 * LevelController and GameController, and checks mission progress. Filling a place lowers the
 * count of open places for its type, the current step moves on when its type has none left, and
 * the win comes when no type has. Other tests follow which places are shown and what a second load
 * leaves of the first level.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "game/core/EventManager.h"
#include "game/level/GameController.h"
#include "game/level/Level.h"
#include "game/level/LevelController.h"
#include "game/player/Character.h"
#include "game/player/HoldableObject.h"
#include "game/player/HoldableObjectType.h"
#include "game/player/Holder.h"

using namespace engine;
using namespace game;
namespace fs = std::filesystem;

namespace {

// Returns the JSON of one mission place at the given x. Name and type are pasted in without
// escaping, so they must not contain quotes or backslashes.
std::string Place(const std::string& name, const std::string& type, float x) {
    return R"({"name": ")" + name + R"(", "transform": {"position": [)" + std::to_string(x) +
           R"(, 0, 0]}, "components": [{"type": "Rigidbody", "isKinematic": true},
              {"type": "HoldableObject", "isMission": true, "holdableType": "@Types/)" +
           type + R"("},
              {"type": "MeshFilter", "mesh": "@Primitives/Box"},
              {"type": "MeshRenderer", "sharedMaterials": ["@Materials/Plain"]}]})";
}

// Levels 1 and 2 under a fresh resources root: level 1 has steps [A, B] (A listed once more
// when `repeatA`), two A places and one B place, and a C step without places.
std::string MakeAssets(const std::string& name) {
    std::string dir = ::testing::TempDir() + "/missions_" + name;
    // Clears what an earlier run left behind. The folder is told apart by name alone, so each test
    // needs a name of its own.
    fs::remove_all(dir);
    for (const char* sub : {"/Types", "/Levels", "/Materials"}) fs::create_directories(dir + sub);
    for (const char* t : {"A", "B", "C"})
        std::ofstream(dir + "/Types/" + t + ".json") << R"({"type": "HoldableObjectType"})";
    std::ofstream(dir + "/Materials/Plain.json") << R"({"type": "Material", "shader": "Lit"})";
    std::ofstream(dir + "/Materials/Mission.json")
        << R"({"type": "Material", "shader": "Lit", "colors": [{"name": "_Color", "value": [0, 1, 0, 0.5]}]})";
    // The step list is A, C, B, A: C has a type file but no place, and A comes twice while its two
    // places are counted once.
    std::ofstream(dir + "/Levels/Level1 Variant.json")
        << R"({"name": "Level1", "components": [{"type": "Level", "steps": ["@Types/A", "@Types/C", "@Types/B", "@Types/A"]}],
              "children": [)"
        << Place("A1", "A", -2) << "," << Place("A2", "A", 0) << "," << Place("B1", "B", 2) << "]}";
    std::ofstream(dir + "/Levels/Level2 Variant.json")
        << R"({"name": "Level2", "components": [{"type": "Level", "steps": ["@Types/B"]}], "children": [)"
        << Place("B9", "B", 1) << "]}";
    return dir;
}

// One loaded game per test. The assets are written while the Runtime's argument is being
// evaluated, so they are on disk before it starts, and rt is declared first because the other
// members live in its scene.
struct LevelRun {
    Runtime rt;
    EventManager* bus;
    GameController* gc;
    int wins = 0;
    explicit LevelRun(const std::string& name) : rt({.assetsDir = MakeAssets(name)}) {
        bus = SceneObject::Create("bus")->AddComponent<EventManager>();
        SceneObject::Create("levels")->AddComponent<LevelController>();
        // Kept detached until missionMaterial is set, so the controller enters the scene with its
        // material in place. The bus and the LevelController already exist by then.
        auto gcObject = SceneObject::CreateDetached("game");
        gc = gcObject->AddComponent<GameController>();
        gc->missionMaterial = Resources::Load<Material>("Materials/Mission");
        rt.GetScene().Adopt(std::move(gcObject));
        bus->AddListener("OnWin", Delegate<void()>([this] { ++wins; }));
        // Loading may take a few steps; the limit of 3 keeps a failed load from hanging, which is
        // why tests assert IsLevelLoaded afterwards.
        for (int i = 0; i < 3 && !gc->IsLevelLoaded; ++i) rt.Step(1.f / 60);
    }
    HoldableObject* Get(const std::string& name) {
        // The argument includes inactive objects, because a hidden place must still be found by
        // name.
        for (auto* h : FindObjectsOfType<HoldableObject>(true))
            if (h->GetName() == name) return h;
        return nullptr;
    }
    // Fills a place with a fresh object of its type.
    void Fill(HoldableObject* place) {
        // Named apart from the places, so Get keeps returning the place and not the object that
        // fills it.
        auto* o = SceneObject::Create("obj")->AddComponent<HoldableObject>();
        o->GetSceneObject()->AddComponent<Rigidbody>();
        o->holdableType = place->holdableType;
        place->SetInstalledObject(o);
    }
    std::string Step() {
        auto s = gc->GetCurrentStep();
        return s ? s->GetName() : "none";
    }
};

}  // namespace

TEST(Missions, StepsCompleteInOrderAndTheLastPlaceWinsOnce) {
    LogCapture log;
    LevelRun run("order");
    ASSERT_TRUE(run.gc->IsLevelLoaded);
    // The C step has no place: reported and dropped; A listed twice stays twice.
    EXPECT_TRUE(log.Contains("Remove not existing key: C"));
    std::vector<std::string> steps;
    for (auto& s : run.gc->LoadedLevel->steps) steps.push_back(s->GetName());
    EXPECT_EQ(steps, (std::vector<std::string>{"A", "B", "A"}));
    EXPECT_EQ(run.gc->MissionSummary(), "Current step A\nA 2\nB 1\n");

    // Progress is counted per type, not by the order of filling. B drops to 0 while A still has 2,
    // so A stays current; A1 leaves one A open, and A2 closes the last place of all, which wins at
    // once because B was done earlier.
    run.Fill(run.Get("B1"));  // B first: A stays current
    EXPECT_EQ(run.Step(), "A");
    run.Fill(run.Get("A1"));
    EXPECT_EQ(run.Step(), "A");
    EXPECT_EQ(run.wins, 0);
    run.Fill(run.Get("A2"));
    EXPECT_EQ(run.wins, 1);
    EXPECT_EQ(run.gc->GameState, GameController::GameStateType::GameFinish);
    EXPECT_EQ(run.gc->MissionSummary(), "Current step unknown\nA 0\nB 0\n");
}

TEST(Missions, EmptyingAPlaceReopensItsStep) {
    LevelRun run("reopen");
    std::vector<std::pair<std::string, bool>> installs;
    run.gc->onSetInstall.Add(Delegate<void(HoldableObject*, bool)>(
        [&](HoldableObject* h, bool mode) { installs.emplace_back(h->GetName(), mode); }));
    run.Fill(run.Get("A1"));
    run.Fill(run.Get("A2"));
    EXPECT_EQ(run.Step(), "B");
    // Emptying A1 raises A from 0 to 1 open place, and as A comes before B in the list it becomes
    // current again. The callback reports this with false, where a fill reports true.
    run.Get("A1")->SetInstalledObject(nullptr);
    EXPECT_EQ(run.Step(), "A");
    EXPECT_EQ(installs, (std::vector<std::pair<std::string, bool>>{
                            {"A1", true}, {"A2", true}, {"A1", false}}));
}

TEST(Missions, PlacesWearCopiesOfTheMissionMaterialAndANewLoadClearsTheOldLevel) {
    LevelRun run("reload");
    HoldableObject* a1 = run.Get("A1");
    auto* renderer = a1->GetComponent<MeshRenderer>();
    ASSERT_EQ(renderer->sharedMaterials.size(), 1u);
    // A weak pointer, so the test itself does not keep the material alive and expiry shows that
    // the level let go of it.
    std::weak_ptr<Material> copy = renderer->sharedMaterials[0];
    EXPECT_NE(copy.lock(), run.gc->missionMaterial);
    EXPECT_EQ(copy.lock()->GetColor("_Color").g, 1.f);
    Ref<HoldableObject> oldPlace(a1);
    Ref<Level> oldLevel(run.gc->LoadedLevel.Get());

    LevelController::OverrideCurrentPrefsIndex(2);
    run.gc->LoadLevel();
    for (int i = 0; i < 3 && !run.gc->IsLevelLoaded; ++i) run.rt.Step(1.f / 60);
    // One step more than the load needs before checking that the old level's objects are gone.
    run.rt.Step(1.f / 60);
    EXPECT_FALSE(oldPlace);
    EXPECT_FALSE(oldLevel);
    EXPECT_TRUE(copy.expired());  // the old level's material copies are gone
    // The suffix shows that the loaded level is an instance and not the prefab itself.
    EXPECT_EQ(run.gc->LoadedLevel->GetName(), "Level2(Clone)");
    EXPECT_EQ(run.gc->MissionSummary(), "Current step B\nB 1\n");
    EXPECT_EQ(run.gc->LivesCount(), 3);
}

namespace {
// A player's holder, to report pick-ups and drops as the holder would.
Holder* PlayerHolder() {
    // The character is marked as the player's and linked to the holder, so the controller can tell
    // whose pick-up or drop it is given.
    auto* o = SceneObject::Create("player");
    auto* c = o->AddComponent<Character>();
    c->controlType = Character::ControlType::player;
    auto* h = o->AddComponent<Holder>();
    h->character = c;
    return h;
}
}  // namespace

TEST(MissionVisibility, ShownOnLoadAndFollowingWhatThePlayerCarries) {
    LevelRun run("shown");  // alwaysShowMission off
    ASSERT_TRUE(run.gc->IsLevelLoaded);
    HoldableObject *a1 = run.Get("A1"), *b1 = run.Get("B1");
    EXPECT_TRUE(a1->GetSceneObject()->ActiveSelf());
    EXPECT_TRUE(b1->GetSceneObject()->ActiveSelf());
    Holder* holder = PlayerHolder();
    auto* crate = SceneObject::Create("crate")->AddComponent<HoldableObject>();
    crate->holdableType = a1->holdableType;
    // Called directly with the holder and the crate, so no physical pick-up is needed. The crate
    // shares A1's type, so B1 must stay as it was.
    run.gc->OnLoseObject({holder, crate});  // dropped: places of its type hide
    EXPECT_FALSE(a1->GetSceneObject()->ActiveSelf());
    EXPECT_TRUE(b1->GetSceneObject()->ActiveSelf());
    run.gc->OnGetObject({holder, crate});
    EXPECT_TRUE(a1->GetSceneObject()->ActiveSelf());
}

TEST(MissionVisibility, AlwaysShownMeansExactlyTheCurrentStep) {
    LevelRun run("always");
    ASSERT_TRUE(run.gc->IsLevelLoaded);
    run.gc->alwaysShowMission = true;
    // The flag was switched on after the level had loaded, so visibility is refreshed by hand
    // here. The fills below need no such call.
    run.gc->UpdateVisibility(nullptr, true);
    EXPECT_TRUE(run.Get("A1")->GetSceneObject()->ActiveSelf());
    EXPECT_FALSE(run.Get("B1")->GetSceneObject()->ActiveSelf());
    run.Fill(run.Get("A1"));
    run.Fill(run.Get("A2"));  // step A done: B's place appears
    EXPECT_TRUE(run.Get("B1")->GetSceneObject()->ActiveSelf());
}
