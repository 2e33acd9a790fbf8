#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/core/Asset.h"
#include "engine/core/Component.h"
#include "engine/core/JsonFields.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/spline/PathManager.h"
#include "engine/spline/splineMove.h"
#include "game/guards/SplineMoveController.h"
#include "game/level/Level.h"
#include "game/player/Character.h"
#include "game/player/HoldableObjectType.h"
#include "tests/tools/editor/EditorTestSupport.h"
#include "tools/editor/EditorSession.h"
#include "tools/editor/FieldCodec.h"
#include "tools/editor/PatrolNodes.h"

namespace editor {
namespace {

namespace fs = std::filesystem;

// Where an object sits in the live tree, so references compare across two builds.
std::string PathInTree(const engine::Object* o, const engine::SceneObject* root) {
    // Both casts give null for a null pointer, so an empty reference comes out as "?" further
    // down.
    const engine::SceneObject* so = dynamic_cast<const engine::SceneObject*>(o);
    std::string suffix;
    if (auto* c = dynamic_cast<const engine::Component*>(o)) {
        so = c->GetSceneObject();
        const auto& list = so->Components();
        // The index tells components of one object apart: the second one on Crate under the root
        // Level reads "/Level/Crate:1".
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].get() == c) suffix = ":" + std::to_string(i);
    }
    if (!so) return "?";
    if (!so->GetScene()) return "detached " + so->GetName() + suffix;
    std::string path;
    // Stops at the root's parent, so the root's own name is part of the path and whatever holds
    // the root is not.
    for (const engine::SceneObject* p = so; p && p != root->Parent(); p = p->Parent())
        path = "/" + p->GetName() + path;
    return path + suffix;
}

// Everything the loaded level means: every object and every field of every component.
nlohmann::json Meaning(const engine::SceneObject& o, const engine::SceneObject* root) {
    nlohmann::json j = {
        {"name", o.GetName()}, {"active", o.ActiveSelf()}, {"layer", o.Layer()}, {"tag", o.Tag()}};
    for (const auto& c : o.Components()) {
        // Pointers differ between two builds, so references are written as tree paths and assets
        // as "@" plus their path; an asset that is not set becomes null.
        engine::JsonWriter w(
            [&](engine::Object* r) -> nlohmann::json { return PathInTree(r, root); },
            [](const std::shared_ptr<engine::Asset>& a) -> nlohmann::json {
                return a ? nlohmann::json("@" + a->Path()) : nlohmann::json();
            });
        c->Reflect(w);
        j["components"].push_back({{"type", std::string(c->TypeName())}, {"fields", w.Result()}});
    }
    for (const auto& child : o.Children()) j["children"].push_back(Meaning(*child, root));
    return j;
}

// Numbers within float rounding (rotations come back through Euler angles).
::testing::AssertionResult SameMeaning(const nlohmann::json& a, const nlohmann::json& b,
                                       const std::string& at = "") {
    // Numbers come before the type check because the same value may be an integer in one tree and
    // a float in the other. The tolerance is absolute up to 1 and relative above: 0.0001 for 0.5,
    // 0.1 for 1000.
    if (a.is_number() && b.is_number()) {
        const double x = a.get<double>(), y = b.get<double>();
        if (std::abs(x - y) <= 1e-4 * std::max(1.0, std::abs(x)))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << at << ": " << x << " != " << y;
    }
    if (a.type() != b.type() || a.size() != b.size())
        return ::testing::AssertionFailure()
               << at << ": " << a.dump().substr(0, 200) << " != " << b.dump().substr(0, 200);
    if (a.is_array() && a.size() == 4 && a[0].is_number() && b[0].is_number()) {
        // q and -q are the same rotation.
        nlohmann::json negated = b;
        // Negating all four parts gives the other form of the same rotation: [0, 0, 0, 1] matches
        // [0, 0, 0, -1]. The JSON does not mark rotations, so any list of four numbers is compared
        // this way.
        for (auto& x : negated) x = -x.get<double>();
        // One of the two must hold for all four parts. [0.7, 0, 0.7, 0] against [0.7, 0, -0.7, 0]
        // fails both, as the sign flips for one part only.
        bool same = true, flipped = true;
        for (size_t i = 0; i < 4; ++i) {
            same = same && SameMeaning(a[i], b[i]);
            flipped = flipped && SameMeaning(a[i], negated[i]);
        }
        if (same || flipped) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << at << ": " << a.dump() << " != " << b.dump();
    }
    if (a.is_array()) {
        for (size_t i = 0; i < a.size(); ++i)
            if (auto r = SameMeaning(a[i], b[i], at + "[" + std::to_string(i) + "]"); !r) return r;
    } else if (a.is_object()) {
        // Sizes are equal by now, so finding every key of a in b also rules out extra keys in b.
        for (auto it = a.begin(); it != a.end(); ++it) {
            if (!b.contains(it.key()))
                return ::testing::AssertionFailure() << at << "." << it.key() << " missing";
            if (auto r = SameMeaning(*it, b[it.key()], at + "." + it.key()); !r) return r;
        }
    } else if (a != b) {
        return ::testing::AssertionFailure() << at << ": " << a.dump() << " != " << b.dump();
    }
    return ::testing::AssertionSuccess();
}

// Writes every field the document holds again, from the live objects, through the encoder the
// inspector uses: what the editor writes for a field must load back as the same value.
void RewriteEveryField(EditorSession& s) {
    // Works in two passes. The first encodes each value while the loaded objects still exist; the
    // second writes them all in one Edit, which rebuilds the live level and would leave pointers
    // taken earlier stale.
    LiveLevel& live = s.Live();
    std::vector<std::function<void(Json&)>> writes;
    for (const auto& [component, place] : live.Places()) {
        const Json* node = s.Doc().Node(place.node);
        // The fields as loaded, before Awake changed any.
        auto* c = dynamic_cast<engine::Component*>(live.Pristine(component));
        ASSERT_NE(c, nullptr);
        std::vector<std::string> fields;
        // The document can hold a component's fields in three places: the node's transform, its
        // own components list, or its overrides. Only keys present there are collected.
        if (place.isTransform && node->contains("transform"))
            for (auto& [k, v] : (*node)["transform"].items()) fields.push_back(k);
        if (place.ownIndex >= 0)
            for (auto& [k, v] : (*node)["components"][static_cast<size_t>(place.ownIndex)].items())
                if (k != "type" && k != "id") fields.push_back(k);
        // Override keys start with the component's id and a dot: for "character",
        // "character.moveSpeed" gives moveSpeed. The dot in the test keeps out ids that merely
        // begin the same.
        if (!place.overrideId.empty() && node->contains("overrides"))
            for (auto& [k, v] : (*node)["overrides"].items())
                if (k.rfind(place.overrideId + ".", 0) == 0)
                    fields.push_back(k.substr(place.overrideId.size() + 1));
        for (const std::string& f : fields) {
            const Json token = EncodeField(*c, f, live);
            writes.push_back(
                [place, f, token](Json& root) { WriteField(root, place, {f}, token, token); });
        }
    }
    s.Edit([&](Json& root) {
        for (auto& w : writes) w(root);
    });
    ASSERT_EQ(s.LastBuildError(), "");
}

// Every asset of the game, whatever helpers add: loaded, saved and loaded again, means the
// same. A plain save writes the file's own JSON; a save after every field was rewritten by
// the editor's encoder loads as the same objects with the same fields.
TEST(EditorDocument, EveryAssetSurvivesLoadSaveLoad) {
    const std::string assets = AssetsDir();
    const fs::path temp =
        fs::temp_directory_path() / ("tiptoe-roundtrip-" + std::to_string(getpid()));
    fs::create_directories(temp);
    int scenes = 0, files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(assets)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
        // The language tables are plain key-to-text objects, no scene or data asset to edit.
        if (entry.path().parent_path().filename() == "Text") continue;
        ++files;
        const std::string file = entry.path().string();
        SCOPED_TRACE(file);
        LevelDocument doc = LevelDocument::Load(file);
        const fs::path saved = temp / entry.path().filename();
        doc.Save(saved.string());
        std::ifstream a(file), b(saved);
        EXPECT_EQ(Json::parse(a), Json::parse(b));
        if (!doc.IsSceneNode()) continue;
        ++scenes;

        engine::Runtime rt({.assetsDir = assets});
        EditorSession session(rt);
        ASSERT_NO_THROW(session.Open(file));
        const nlohmann::json before = Meaning(*session.Live().Root(), session.Live().Root());
        RewriteEveryField(session);
        session.Save(saved.string());
        EditorSession again(rt);
        ASSERT_NO_THROW(again.Open(saved.string()));
        EXPECT_TRUE(SameMeaning(before, Meaning(*again.Live().Root(), again.Live().Root())));
    }
    fs::remove_all(temp);
    EXPECT_GT(scenes, 10);
    EXPECT_GT(files, scenes);
}

// A small level of our own: a path with two waypoints that a second object refers to.
const char* kFixture = R"({
 "name": "Fixture",
 "children": [
  { "name": "Path", "id": "path",
    "components": [ { "type": "PathManager", "id": "pm", "waypoints": ["#p0", "#p1"] } ],
    "children": [
      { "name": "P0", "id": "p0", "transform": { "position": [0, 0, 1] } },
      { "name": "P1", "id": "p1", "transform": { "position": [2, 0, 1] } } ] },
  { "name": "Other", "transform": { "position": [5, 0, 0], "rotation": [0, 90, 0] },
    "components": [ { "type": "PathManager", "waypoints": ["#p1"] } ] }
 ]
})";

// Opens kFixture from a temporary file in a session of its own. rt is declared before session
// because members are built in that order and the session needs the runtime; the file is deleted
// at the end.
struct FixtureSession {
    FixtureSession() : rt({.assetsDir = AssetsDir()}), session(rt) {
        file =
            (fs::temp_directory_path() / ("tiptoe-fixture-" + std::to_string(getpid()) + ".json"))
                .string();
        // The temporary stream closes at the end of this statement, so the text is written out
        // before Open reads it.
        std::ofstream(file) << kFixture;
        session.Open(file);
    }
    ~FixtureSession() { fs::remove(file); }
    const Json& Root() { return session.Doc().Root(); }
    engine::Runtime rt;
    EditorSession session;
    std::string file;
};

TEST(EditorDocument, DuplicateGivesFreshIdsAndPointsInsideTheCopy) {
    FixtureSession f;
    NodePath copy;
    ASSERT_EQ(f.session.Edit([&](Json& r) { copy = Duplicate(r, {0}); }), "");
    // The copy lands right after its original, which moves Other to index 2.
    EXPECT_EQ(copy, NodePath({1}));
    const Json& c = *f.session.Doc().Node(copy);
    EXPECT_EQ(c["name"], "Path2");
    EXPECT_EQ(c["id"], "path2");
    // Ids take the same suffix as the name, p0 becoming p02, and references inside the copy
    // follow.
    EXPECT_EQ(c["components"][0]["waypoints"], Json::parse(R"(["#p02", "#p12"])"));
    // The copy's waypoints are its own children; the original's are untouched.
    auto* original = f.session.Live().ObjectAt({0})->GetComponent<engine::PathManager>();
    auto* dup = f.session.Live().ObjectAt(copy)->GetComponent<engine::PathManager>();
    EXPECT_EQ(dup->GetWaypoints()[0]->GetSceneObject()->Parent(), f.session.Live().ObjectAt(copy));
    EXPECT_EQ(original->GetWaypoints()[0]->GetSceneObject()->Parent(),
              f.session.Live().ObjectAt({0}));
}

TEST(EditorDocument, DeleteLeavesNoReferenceToWhatWentAndUndoBringsItBack) {
    FixtureSession f;
    ASSERT_EQ(f.session.Edit([](Json& r) { Delete(r, {0, 1}); }), "");  // P1
    // Both lists named P1. The first keeps p0, the second stays as an empty list.
    EXPECT_EQ(f.Root()["children"][0]["components"][0]["waypoints"], Json::parse(R"(["#p0"])"));
    EXPECT_EQ(f.Root()["children"][1]["components"][0]["waypoints"], Json::array());
    EXPECT_EQ(f.session.LastBuildError(), "");
    ASSERT_TRUE(f.session.Undo());
    EXPECT_EQ(f.Root(), Json::parse(kFixture));
    EXPECT_EQ(f.session.Live().ObjectAt({0})->GetComponent<engine::PathManager>()->Count(), 2);
    ASSERT_TRUE(f.session.Redo());
    EXPECT_EQ(f.session.Live().ObjectAt({0})->GetComponent<engine::PathManager>()->Count(), 1);
}

TEST(EditorDocument, ReparentMovesTheNodeAndRefusesItsOwnSubtree) {
    FixtureSession f;
    // {0, 1} lies inside {0}, so the move would hang Path below its own child; it is refused and
    // the document stays as it was.
    EXPECT_NE(f.session.Edit([](Json& r) { Reparent(r, {0}, {0, 1}); }), "");
    EXPECT_EQ(f.Root(), Json::parse(kFixture));
    NodePath moved;
    ASSERT_EQ(f.session.Edit([&](Json& r) { moved = Reparent(r, {0}, {1}); }), "");
    // "Other" moved up to index 0, and Path became its child.
    EXPECT_EQ(moved, NodePath({0, 0}));
    EXPECT_EQ(f.Root()["children"][0]["name"], "Other");
    EXPECT_EQ(f.Root()["children"][0]["children"][0]["name"], "Path");
    EXPECT_EQ(f.session.Live().ObjectAt(moved)->GetComponent<engine::PathManager>()->Count(), 2);
}

TEST(EditorDocument, DraggingUnderAnotherObjectKeepsItsPlaceInTheWorld) {
    FixtureSession f;
    ASSERT_EQ(f.session.MoveUnder({0, 0}, {1}), "");  // P0 under Other
    ASSERT_EQ(f.session.selection, NodePath({1, 0}));
    const engine::Transform* p0 = f.session.Selected()->GetTransform();
    // Other stands at (5, 0, 0) turned 90 degrees, so the stored position has to change to about
    // (-1, 0, -5) for P0 to stay at (0, 0, 1).
    EXPECT_NEAR(glm::distance(p0->Position(), engine::Vector3(0, 0, 1)), 0, 1e-5);
    EXPECT_NEAR(engine::math::Angle(p0->Rotation(), engine::math::Identity()), 0, 1e-3);
}

TEST(EditorDocument, DragsAreOneStepOfTheHistory) {
    FixtureSession f;
    f.session.selection = NodePath{0, 0};
    // The shared key "drag" merges the three moves into one step until EndMerge closes it.
    for (float x : {0.3f, 0.6f, 0.9f}) ASSERT_EQ(f.session.MoveSelection({x, 0, 1}, 0, "drag"), "");
    f.session.Doc().EndMerge();
    f.session.Sync();
    // The grid of 0.5 snaps 1.26 to 1.5, since 2.52 grid steps round to 3.
    ASSERT_EQ(f.session.MoveSelection({1.26f, 0, 2}, 0.5f), "");
    EXPECT_EQ((*f.session.Doc().Node({0, 0}))["transform"]["position"], Json::parse("[1.5, 0, 2]"));
    ASSERT_TRUE(f.session.Undo());
    EXPECT_EQ((*f.session.Doc().Node({0, 0}))["transform"]["position"], Json::parse("[0.9, 0, 1]"));
    ASSERT_TRUE(f.session.Undo());
    EXPECT_EQ(f.Root(), Json::parse(kFixture));
    // Two undos emptied the history: one for the snapped move, one for the whole drag.
    EXPECT_FALSE(f.session.Undo());
}

// The ring and the knob on a multi-selection: every object turns about the group's middle (the
// first one's yaw on the 15 degree grid) and scales with its distance from it; each drag is one
// step of the history.
TEST(EditorDocument, AGroupTurnsAndScalesAboutItsMiddleAsOneStepEach) {
    FixtureSession f;
    auto starts = [&] {
        std::vector<EditorSession::GroupStart> list;
        for (const NodePath& n : {NodePath{1}, NodePath{0, 0}})
            list.push_back(EditorSession::StartOf(n, *f.session.Live().ObjectAt(n)));
        return list;
    };
    auto world = [&](const NodePath& n) { return f.session.Live().ObjectAt(n)->GetTransform(); };
    const engine::Vector3 middle(2.5f, 0, 0.5f);
    const auto before = starts();
    // Other stands at yaw 90: 90 + 88 lands on 180, so everything turns by 90.
    for (float yaw : {20.f, 50.f, 88.f})
        ASSERT_EQ(f.session.TransformGroup(before, middle, yaw, 1, 15, "turn"), "");
    EXPECT_NEAR(glm::distance(world({1})->Position(), engine::Vector3(2, 0, -2)), 0, 1e-4);
    EXPECT_NEAR(engine::math::Angle(world({1})->Rotation(), engine::math::Euler(0, 180, 0)), 0,
                1e-2);
    EXPECT_NEAR(glm::distance(world({0, 0})->Position(), engine::Vector3(3, 0, 3)), 0, 1e-4);
    EXPECT_FALSE((*f.session.Doc().Node({1}))["transform"].contains("scale"));
    f.session.Doc().EndMerge();
    f.session.Sync();

    ASSERT_EQ(f.session.TransformGroup(starts(), middle, 0, 2, 0, "scale"), "");
    f.session.Doc().EndMerge();
    f.session.Sync();
    EXPECT_NEAR(glm::distance(world({1})->Position(), engine::Vector3(1.5f, 0, -4.5f)), 0, 1e-4);
    EXPECT_EQ((*f.session.Doc().Node({1}))["transform"]["scale"], Json::parse("[2, 2, 2]"));
    EXPECT_EQ((*f.session.Doc().Node({0, 0}))["transform"]["scale"], Json::parse("[2, 2, 2]"));

    ASSERT_TRUE(f.session.Undo());
    EXPECT_FALSE((*f.session.Doc().Node({0, 0}))["transform"].contains("scale"));
    ASSERT_TRUE(f.session.Undo());
    EXPECT_EQ(f.Root(), Json::parse(kFixture));
    EXPECT_FALSE(f.session.Undo());
}

// What the inspector writes, through the same calls, for the kinds of fields a level has.
TEST(EditorDocument, InspectorEditsLandWhereTheFieldLives) {
    engine::Runtime rt({.assetsDir = AssetsDir()});
    EditorSession s(rt);
    s.Open("Levels/Level8 Variant");
    auto component = [&](const std::string& object, auto* typed) {
        using T = std::remove_pointer_t<decltype(typed)>;
        return s.Live().ObjectAt(*FindByName(s.Doc().Root(), object))->template GetComponent<T>();
    };
    auto apply = [&](engine::Component* c, FieldPath path, Json token) {
        ASSERT_NE(c, nullptr);
        ASSERT_EQ(s.ApplyFieldChange(*c, {path, token}), "");
        s.Doc().EndMerge();
        ASSERT_EQ(s.Sync(), "");
    };
    // A template's component with an id: written as an override of the node.
    apply(component("Patroller", (game::Character*)nullptr), {"moveSpeed"}, 4.5);
    EXPECT_EQ((*s.Doc().Node(
                  *FindByName(s.Doc().Root(), "Patroller")))["overrides"]["character.moveSpeed"],
              4.5);
    EXPECT_EQ(component("Patroller", (game::Character*)nullptr)->MoveSpeed(), 4.5f);
    // An enumeration, by its member name.
    apply(component("Patroller", (game::Character*)nullptr), {"controlType"}, "player");
    EXPECT_EQ(component("Patroller", (game::Character*)nullptr)->GetControlType(),
              game::Character::ControlType::player);
    // An item of a list of assets, in the level's own component.
    apply(s.Live().Root()->GetComponent<game::Level>(), {"steps", size_t{0}}, "@Types/Ball");
    EXPECT_EQ(s.Doc().Root()["components"][0]["steps"], Json::parse(R"(["@Types/Ball"])"));
    EXPECT_EQ(s.Live().Root()->GetComponent<game::Level>()->steps[0]->Path(), "Types/Ball");
    // A rotation, as Euler degrees in the node's transform.
    apply(s.Live().ObjectAt(*FindByName(s.Doc().Root(), "Crate"))->GetTransform(), {"rotation"},
          Json::parse("[0, 45, 0]"));
    EXPECT_NEAR(
        s.Live().ObjectAt(*FindByName(s.Doc().Root(), "Crate"))->GetTransform()->EulerAngles().y,
        45, 1e-3);
    // A part of a template copy with no id cannot be written, and says so.
    auto* rigidbodyLike =
        s.Live().ObjectAt(*FindByName(s.Doc().Root(), "Patroller"))->Components()[1].get();
    if (!s.Live().PlaceOf(rigidbodyLike)->Writable()) {
        EXPECT_NE(s.ApplyFieldChange(*rigidbodyLike, {{"enabled"}, false}), "");
    }
}

// A guard given a path turns to face along its first segment, in the same step; each node of
// its patrol can have waits and turns of its own, written as overrides of the template's
// patrol controller.
TEST(EditorDocument, AGuardOnAPathFacesAlongItAndItsNodesHaveTheirOwnWaits) {
    engine::Runtime rt({.assetsDir = AssetsDir()});
    EditorSession s(rt);
    s.Open("Levels/Level8 Variant");
    const NodePath guard = *FindByName(s.Doc().Root(), "Patroller");
    auto live = [&] { return s.Live().ObjectAt(guard); };
    auto apply = [&](engine::Component* c, FieldChange change) {
        ASSERT_NE(c, nullptr);
        ASSERT_EQ(s.ApplyFieldChange(*c, change), "");
        s.Doc().EndMerge();
        ASSERT_EQ(s.Sync(), "");
    };
    apply(live()->GetTransform(), {{"rotation"}, Json::parse("[0, 0, 0]")});
    auto* path = s.Live()
                     .ObjectAt(*FindByName(s.Doc().Root(), "PathA"))
                     ->GetComponent<engine::PathManager>();
    const auto points = path->GetPathPoints();
    ASSERT_GE(points.size(), 2u);
    const float along =
        glm::degrees(std::atan2(points[1].x - points[0].x, points[1].z - points[0].z));
    ASSERT_GT(std::abs(along), 10);  // the guard faces elsewhere before
    FieldChange toPath{{"pathContainer"}, "#pathA"};
    toPath.target = path;
    apply(live()->GetComponent<engine::splineMove>(), toPath);
    // The document's turn: the live guard is placed by its mover as it wakes.
    auto yaw = [&] { return (*s.Doc().Node(guard))["transform"]["rotation"][1].get<float>(); };
    EXPECT_NEAR(engine::math::DeltaAngle(yaw(), along), 0, 0.1);
    ASSERT_TRUE(s.Undo());  // the path and the turn were one step
    EXPECT_NEAR(yaw(), 0, 0.1);
    ASSERT_TRUE(s.Redo());
    ASSERT_EQ(s.Sync(), "");

    auto controller = [&] { return live()->GetComponent<game::SplineMoveController>(); };
    apply(controller(), {{"splineEvents"}, Json::parse(R"([
        {"nodeIndex": 0, "nodeSettings": "@Patrols/TurnAtEnd",
         "events": [{"event": "SplineEventWait", "waitTime": 0.4}]},
        {"nodeIndex": 1, "nodeSettings": "@Patrols/TurnAtEnd"}])")});
    apply(controller(), {{"splineEvents", size_t{0}, "events", size_t{0}, "waitTime"}, 0.8});
    const Json& overrides = (*s.Doc().Node(guard))["overrides"];
    EXPECT_EQ(overrides["patrol.splineEvents"][0]["events"][0]["waitTime"], 0.8);
    const auto& nodes = controller()->splineEvents;
    ASSERT_EQ(nodes.size(), 2u);
    ASSERT_EQ(nodes[0].events.size(), 1u);
    auto* wait = dynamic_cast<game::SplineNodeSettings::SplineEventWait*>(nodes[0].events[0].get());
    ASSERT_NE(wait, nullptr);
    EXPECT_FLOAT_EQ(wait->waitTime, 0.8f);
    EXPECT_TRUE(nodes[1].events.empty());
    // The inspector's rows, from the controller as loaded.
    auto* loaded = dynamic_cast<game::SplineMoveController*>(s.Live().Pristine(controller()));
    ASSERT_NE(loaded, nullptr);
    const auto rows = PatrolNodeRows(*loaded);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].source, "own");
    EXPECT_EQ(rows[0].text, "wait 0.8 s");
    EXPECT_EQ(rows[1].source, "Patrols/TurnAtEnd");
    EXPECT_EQ(rows[1].text, "wait 1.2 s, turn 60\u00b0 in 0.8 s");
}

TEST(EditorDocument, AnEditThatBreaksTheLevelIsTakenBack) {
    FixtureSession f;
    const std::string error = f.session.Edit(
        [](Json& r) { r["children"][1]["components"][0]["waypoints"] = Json::array({"#nobody"}); });
    EXPECT_NE(error.find("nobody"), std::string::npos) << error;
    EXPECT_EQ(f.Root(), Json::parse(kFixture));
    // The failed edit is dropped rather than undone, so it cannot come back through Redo.
    EXPECT_FALSE(f.session.Doc().CanRedo());
}

}  // namespace
}  // namespace editor

namespace editor {
namespace {

TEST(EditorDocument, ComponentsAndChildrenAddedAndRemoved) {
    FixtureSession f;
    int index = -1;
    ASSERT_EQ(f.session.Edit([&](Json& r) { index = AddComponent(r, {1}, "BoxCollider"); }), "");
    EXPECT_EQ(index, 1);
    EXPECT_NE(f.session.Live().ObjectAt({1})->GetComponent<engine::BoxCollider>(), nullptr);
    EXPECT_NE(f.session.Edit([](Json& r) { AddComponent(r, {1}, "NoSuchThing"); }), "");

    // A reference to the component that goes (here "#pm", which a list of transforms reads as
    // its object's transform) goes with it.
    ASSERT_EQ(f.session.Edit([](Json& r) {
        r["children"][1]["components"][0]["waypoints"] = Json::array({"#pm", "#p1"});
    }),
              "");
    ASSERT_EQ(f.session.Edit([](Json& r) { RemoveComponent(r, {0}, 0); }), "");
    // The emptied components key is removed altogether, while a waypoint list that loses its last
    // item stays as an empty list.
    EXPECT_FALSE(f.Root()["children"][0].contains("components"));
    EXPECT_EQ(f.Root()["children"][1]["components"][0]["waypoints"], Json::parse(R"(["#p1"])"));
    EXPECT_EQ(f.session.Live().ObjectAt({0})->GetComponent<engine::PathManager>(), nullptr);

    NodePath a, b;
    ASSERT_EQ(f.session.Edit([&](Json& r) {
        // A name already taken gets a number, so the second Marker becomes Marker2.
        a = AddChild(r, {1}, "Marker");
        b = AddChild(r, {1}, "Marker");
    }),
              "");
    EXPECT_EQ((*f.session.Doc().Node(a))["name"], "Marker");
    EXPECT_EQ((*f.session.Doc().Node(b))["name"], "Marker2");
    EXPECT_NE(f.session.Live().ObjectAt(b), nullptr);
}

}  // namespace
}  // namespace editor
