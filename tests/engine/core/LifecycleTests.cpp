/*
 * Drives small scenes through whole frames with Runtime::Step and compares the order in which
 * component hooks run with a written-out list. Recorder components add "tag.Hook" entries to the
 * shared Journal, while helper behaviours create, re-enable, look up or destroy objects from
 * inside their own hooks. The Journal carries over from one test to the next, so a test that
 * compares it whole clears it first. Each test constructs its Runtime before it makes objects,
 * because SceneObject::Create is static and is handed no runtime.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "CoreTestComponents.h"
#include "engine/core/Runtime.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"

using namespace engine;
using coretest::Journal;
using coretest::Recorder;

namespace {
// The tag becomes the prefix of the entries this component writes, so tags must differ wherever a
// test tells objects apart.
Recorder* AddRecorder(SceneObject* o, const std::string& tag) {
    return o->AddComponent<Recorder>(tag);
}

// Components spawned from another component's Update.
class Spawner : public Behaviour {
public:
    void Update() override {
        // Spawns once only, so later frames add no further "spawn" entry or "late" object.
        if (spawned) return;
        spawned = true;
        // Written before the creation, so the journal shows that the new object's Awake and
        // OnEnable run inside this Update.
        Journal().push_back("spawn");
        auto* o = SceneObject::Create("late");
        o->AddComponent<Recorder>("late");
    }
    bool spawned = false;
};
}  // namespace

TEST(Lifecycle, CreationWakesAtOnceAndStartsNextFrame) {
    Runtime rt;
    Journal().clear();
    auto* o = SceneObject::Create("a");
    AddRecorder(o, "a");
    EXPECT_EQ(Journal(), (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
    rt.Step(0.1f);
    // The journal was not cleared after the first check, so the list repeats Awake and OnEnable; a
    // second run of either in the frame would fail here.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"a.Awake", "a.OnEnable", "a.Start", "a.Update",
                                                   "a.LateUpdate"}));
}

TEST(Lifecycle, ObjectInstantiatedMidFrameStartsTheFrameAfter) {
    Runtime rt;
    Journal().clear();
    SceneObject::Create("s")->AddComponent<Spawner>();
    rt.Step(0.1f);
    // LateUpdate comes after the spawn in the same frame, yet "late" has no entry for it: an
    // object made during Update gets neither Start nor any update hook until the next Step.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"spawn", "late.Awake", "late.OnEnable"}));
    Journal().clear();
    rt.Step(0.1f);
    EXPECT_EQ(Journal(),
              (std::vector<std::string>{"late.Start", "late.Update", "late.LateUpdate"}));
}

TEST(Lifecycle, InactiveObjectWakesOnFirstActivationAndDisabledBehaviourAwakesOnly) {
    Runtime rt;
    Journal().clear();
    auto* parent = SceneObject::Create("p");
    // Switched off before the child exists, so the child is inactive from birth through its parent
    // and AddComponent runs no hook on it.
    parent->SetActive(false);
    auto* child = SceneObject::Create("c", parent->GetTransform());
    AddRecorder(child, "c");
    EXPECT_TRUE(Journal().empty());
    auto* d = AddRecorder(SceneObject::Create("d"), "d");
    // Drops d's own Awake and OnEnable, which ran while it was being added.
    Journal().clear();
    d->SetEnabled(false);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"d.OnDisable"}));
    Journal().clear();
    parent->SetActive(true);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"c.Awake", "c.OnEnable"}));
    Journal().clear();
    rt.Step(0.1f);
    // d was disabled before its first frame and has no entry here: a disabled behaviour does not
    // even get Start.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"c.Start", "c.Update", "c.LateUpdate"}));
}

TEST(Lifecycle, SwitchingOffRunsOnDisableAndStopsUpdates) {
    Runtime rt;
    auto* o = SceneObject::Create("a");
    AddRecorder(o, "a");
    rt.Step(0.1f);
    Journal().clear();
    o->SetActive(false);
    // This frame would add a.Update or a.LateUpdate if the inactive object were still in the
    // update loops.
    rt.Step(0.1f);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"a.OnDisable"}));
}

TEST(Lifecycle, DestructionHappensAtTheEndOfTheFrameAndRefsGoNull) {
    Runtime rt;
    auto* o = SceneObject::Create("a");
    auto* child = SceneObject::Create("b", o->GetTransform());
    AddRecorder(o, "a");
    AddRecorder(child, "b");
    rt.Step(0.1f);
    // Refs turn false once their object is gone; the raw pointers o and child do not, and must not
    // be used after the Step below.
    Ref<SceneObject> ro(o), rc(child);
    Journal().clear();
    // Only the parent is named; the child goes with it, and each hook runs on the parent before
    // the child.
    Destroy(o);
    EXPECT_TRUE(ro);  // still there for the rest of the frame
    rt.Step(0.1f);
    EXPECT_FALSE(ro);
    EXPECT_FALSE(rc);
    EXPECT_TRUE(ro == nullptr);
    // Updates still ran in the frame of the destroy request's flush, then disable and destroy.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"a.Update", "b.Update", "a.LateUpdate",
                                                   "b.LateUpdate", "a.OnDisable", "b.OnDisable",
                                                   "a.OnDestroy", "b.OnDestroy"}));
    EXPECT_EQ(rt.GetScene().ComponentCount(), 0u);
}

TEST(Lifecycle, SceneLoadRunsEveryAwakeBeforeAnyStart) {
    std::string dir = ::testing::TempDir() + "/lifecycle_assets";
    std::filesystem::create_directories(dir + "/Scenes");
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the scene is loaded.
    std::ofstream(dir + "/Scenes/Two.json") << R"({"name": "Two", "children": [
        {"name": "A", "components": [{"type": "Recorder", "tag": "A"}]},
        {"name": "B", "components": [{"type": "Recorder", "tag": "B"}]}]})";
    Runtime rt({.assetsDir = dir});
    Journal().clear();
    rt.LoadSceneNow("Scenes/Two");
    rt.Step(0.1f);
    std::vector<std::string> expected = {"A.Awake",      "A.OnEnable",  "B.Awake",  "B.OnEnable",
                                         "A.Start",      "B.Start",     "A.Update", "B.Update",
                                         "A.LateUpdate", "B.LateUpdate"};
    EXPECT_EQ(Journal(), expected);
}

TEST(Lifecycle, SceneLoadKeepsPersistentObjectsAndNotifies) {
    std::string dir = ::testing::TempDir() + "/persist_assets";
    std::filesystem::create_directories(dir + "/Scenes");
    std::ofstream(dir + "/Scenes/S.json") << R"({"name": "S", "children": [{"name": "X"}]})";
    Runtime rt({.assetsDir = dir});
    auto* keep = SceneObject::Create("keep");
    auto* gone = SceneObject::Create("gone");
    DontDestroyOnLoad(keep);
    Ref<SceneObject> rk(keep), rg(gone);
    std::string loaded;
    rt.OnSceneLoaded([&](const std::string& p) { loaded = p; });
    rt.LoadScene("Scenes/S");
    rt.Step(0.1f);
    EXPECT_TRUE(rk);
    EXPECT_FALSE(rg);
    EXPECT_EQ(loaded, "Scenes/S");
    // One root is the kept object and the other comes from the loaded scene; a surviving "gone"
    // would make three.
    EXPECT_EQ(rt.GetScene().Roots().size(), 2u);
}

TEST(Lifecycle, ComponentLookupsHonourInactiveObjects) {
    Runtime rt;
    auto* root = SceneObject::Create("root");
    auto* mid = SceneObject::Create("mid", root->GetTransform());
    auto* leaf = SceneObject::Create("leaf", mid->GetTransform());
    auto* r = leaf->AddComponent<Recorder>();
    EXPECT_EQ(root->GetComponentInChildren<Recorder>(), r);
    // The search upwards begins at the object itself, so the leaf's own Transform is found before
    // mid's.
    EXPECT_EQ(leaf->GetComponentInParent<Transform>(), leaf->GetTransform());
    // The leaf's own switch is untouched; an inactive ancestor is enough to hide its components
    // from look-ups that do not pass true.
    mid->SetActive(false);
    EXPECT_EQ(root->GetComponentInChildren<Recorder>(), nullptr);
    EXPECT_EQ(root->GetComponentInChildren<Recorder>(true), r);
    EXPECT_EQ(FindObjectOfType<Recorder>(), nullptr);
    EXPECT_EQ(FindObjectOfType<Recorder>(true), r);
    EXPECT_EQ(root->GetComponentsInChildren<Recorder>(true).size(), 1u);
}

TEST(Lifecycle, RuntimesFollowOneAnother) {
    for (int i = 0; i < 3; ++i) {
        // Destroyed at the end of each pass, before the next one is constructed, so two runtimes
        // never exist together here.
        Runtime rt;
        EXPECT_EQ(Runtime::Current(), &rt);
        SceneObject::Create("x")->AddComponent<Recorder>();
        rt.Step(0.1f);
    }
    EXPECT_EQ(Runtime::Current(), nullptr);
}

namespace {
// Switches its sibling back on when it is switched off, as a task handing control back does.
class HandsBack : public Behaviour {
public:
    // A Ref rather than a raw pointer, since the sibling may already be destroyed when OnDisable
    // runs.
    Ref<Recorder> sibling;
    void OnDisable() override {
        if (sibling) sibling->SetEnabled(true);
    }
};
}  // namespace

TEST(Lifecycle, ADyingObjectsComponentsCannotBeSwitchedBackOn) {
    Runtime rt;
    auto* o = SceneObject::Create("guard");
    auto* agent = o->AddComponent<Recorder>("agent");
    auto* tree = o->AddComponent<HandsBack>();
    tree->sibling = agent;
    rt.Step(0.1f);
    // With the agent off, the SetEnabled(true) made during the teardown asks for a real change,
    // which would run OnEnable if it were let through.
    agent->SetEnabled(false);  // the tree drives it now
    Journal().clear();
    Destroy(o);
    rt.Step(0.1f);
    // OnEnable never runs again during the teardown, so nothing it registers can outlive it.
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "agent.OnEnable"), 0);
    // Proves that the teardown did reach the agent, so the zero above is not merely the result of
    // nothing having happened.
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "agent.OnDestroy"), 1);
}

namespace {
// Looks for a child's component when it wakes.
class FindsChild : public Behaviour {
public:
    bool found = false;
    // The look-up skips inactive objects, so it succeeds only if the child is already active when
    // this Awake runs.
    void Awake() override { found = GetComponentInChildren<Recorder>() != nullptr; }
};
}  // namespace

TEST(Lifecycle, SwitchingOnWakesTheRootWithItsChildrenAlreadyActive) {
    Runtime rt;
    auto* root = SceneObject::Create("root");
    // Must come before AddComponent: on an active root Awake would run at once, before the child
    // exists, and found would stay false.
    root->SetActive(false);
    auto* finder = root->AddComponent<FindsChild>();
    SceneObject::Create("child", root->GetTransform())->AddComponent<Recorder>("child");
    root->SetActive(true);
    EXPECT_TRUE(finder->found);
}

namespace {
// Destroys its victim at once from its Update, the first time.
class Killer : public Behaviour {
public:
    SceneObject* victim = nullptr;
    void Update() override {
        if (!victim) return;
        Journal().push_back("kill");
        DestroyImmediate(victim);
        // The object is gone after DestroyImmediate, so the pointer is dropped and later frames
        // return early.
        victim = nullptr;
    }
};
}  // namespace

TEST(Lifecycle, UpdatesFollowCreationOrderAsComponentsComeAndGo) {
    Runtime rt;
    Journal().clear();
    auto* a = SceneObject::Create("a");
    AddRecorder(a, "a");
    auto* killer = SceneObject::Create("k")->AddComponent<Killer>();
    auto* b = SceneObject::Create("b");
    AddRecorder(b, "b");
    SceneObject::Create("plain")->AddComponent<Behaviour>();  // no hooks of its own
    AddRecorder(SceneObject::Create("c"), "c");
    SceneObject::Create("s")->AddComponent<Spawner>();
    auto* e = SceneObject::Create("e");
    AddRecorder(e, "e");
    // e has woken but is switched off before any frame, so it has not started; it keeps its place
    // in creation order for the last check.
    e->SetActive(false);
    rt.Step(0.1f);
    // Returns the update, kill and spawn entries since the previous call and empties the journal,
    // so each check sees only the frames stepped in between.
    auto updates = [] {
        std::vector<std::string> out;
        for (const auto& e : Journal())
            if (e.ends_with(".Update") || e.ends_with(".LateUpdate") || e == "kill" || e == "spawn")
                out.push_back(e);
        Journal().clear();
        return out;
    };
    EXPECT_EQ(updates(),
              (std::vector<std::string>{"a.Update", "b.Update", "c.Update", "spawn", "a.LateUpdate",
                                        "b.LateUpdate", "c.LateUpdate"}));
    // Killed in the middle of the loop: b is passed over in the same frame, the one spawned
    // last frame comes after every older one.
    killer->victim = b;
    rt.Step(0.1f);
    // The killer was created between a and b, so "kill" falls after a.Update and before b's turn;
    // b gets no LateUpdate either.
    EXPECT_EQ(updates(),
              (std::vector<std::string>{"a.Update", "kill", "c.Update", "late.Update",
                                        "a.LateUpdate", "c.LateUpdate", "late.LateUpdate"}));
    // After the emptied place is compacted away (everything behind it moves up), and with a
    // newcomer between frames.
    rt.Step(0.1f);
    EXPECT_EQ(updates(),
              (std::vector<std::string>{"a.Update", "c.Update", "late.Update", "a.LateUpdate",
                                        "c.LateUpdate", "late.LateUpdate"}));
    AddRecorder(SceneObject::Create("d"), "d");
    rt.Step(0.1f);
    EXPECT_EQ(updates(), (std::vector<std::string>{"a.Update", "c.Update", "late.Update",
                                                   "d.Update", "a.LateUpdate", "c.LateUpdate",
                                                   "late.LateUpdate", "d.LateUpdate"}));
    // One that never started, switched on after a quiet frame: it updates in its place in the
    // frame it starts.
    rt.Step(0.1f);
    // Called only to empty the journal; the quiet frame's entries are not checked.
    updates();
    e->SetActive(true);
    rt.Step(0.1f);
    // e was created after c and before "late" was spawned, so it runs between them although it
    // starts last.
    EXPECT_EQ(updates(),
              (std::vector<std::string>{"a.Update", "c.Update", "e.Update", "late.Update",
                                        "d.Update", "a.LateUpdate", "c.LateUpdate", "e.LateUpdate",
                                        "late.LateUpdate", "d.LateUpdate"}));
}
