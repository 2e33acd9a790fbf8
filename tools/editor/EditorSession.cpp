/*
 * Keeps one scene document and the live objects built from it in step, and turns the editor's
 * actions into changes of the document's JSON. Changes go through Edit, and Sync rebuilds the live
 * objects when the document's revision is not the one last built, taking back a step that does not
 * build. Moves and turns also set the live transforms directly, so with a merge key the rebuild
 * can wait for a later Sync. The selection is a path into the document, looked up in the live
 * objects when needed, so it has to be renewed or reset when an edit shifts nodes.
 */
#include "tools/editor/EditorSession.h"

#include <cmath>
#include <cstdint>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "engine/core/Asset.h"
#include "engine/core/Component.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavLevelBaker.h"
#include "tools/editor/FieldCodec.h"
#include "tools/editor/NewLevel.h"
#include "tools/editor/PatrolFacing.h"

namespace editor {

namespace fs = std::filesystem;

// Walks up from the file to the nearest folder named "Levels" and gives the folder above it:
// /game/Assets/Levels/Old/A.json gives /game/Assets. Without such a folder it is the file's own
// folder, so /tmp/A.json gives /tmp.
std::string AssetsRootOf(const std::string& file) {
    std::error_code ec;
    const fs::path p = fs::absolute(file, ec);
    for (fs::path dir = p.parent_path(); !dir.empty() && dir != dir.root_path();
         dir = dir.parent_path())
        if (dir.filename() == "Levels") return dir.parent_path().string();
    return p.parent_path().string();
}

// An existing file is taken as it stands; any other text is treated as a resources path and
// resolved to its .json file.
void EditorSession::Open(const std::string& fileOrPath) {
    std::string file = fileOrPath;
    std::error_code ec;  // a name too long for the system, or a loop of links: not a file
    if (!fs::is_regular_file(file, ec)) file = runtime_.GetResources().FileFor(fileOrPath, ".json");
    Adopt(LevelDocument::Load(file));
}

// Puts a document in place of the open one, or throws and goes back to the previous one. The type
// check comes before `doc_` is touched, and the selection and cleared references are reset only
// after a good build, so a refused document does not lose them.
void EditorSession::Adopt(LevelDocument doc) {
    if (!doc.IsSceneNode())
        throw engine::AssetError(doc.File() + ": not a level or template (it has a \"type\")");
    std::optional<LevelDocument> previous = std::move(doc_);
    doc_ = std::move(doc);
    // The old number belongs to another document; kept after a failed build, it could happen to
    // equal the new revision and make Sync skip the build.
    builtRevision_ = -1;
    if (const std::string error = Build(); !error.empty()) {
        doc_ = std::move(previous);
        builtRevision_ = -1;
        if (doc_) Build();
        throw engine::AssetError(error);
    }
    selection.reset();
    clearedReferences.clear();
}

void EditorSession::NewLevel(const std::string& file) {
    const std::string name = fs::path(file).stem().string();
    const size_t space = name.find(' ');
    // The level is named by the file name up to its first space: "Level1 Variant.json" gives
    // "Level1". With no space, `space` is npos and substr keeps the whole name. The bake has to
    // follow Adopt, since it works on the open document.
    Adopt(LevelDocument::New(NewLevelText(name.substr(0, space)), file));
    if (const std::string error = Bake(DefaultBakeSettings()); !error.empty())
        throw engine::AssetError(file + ": " + error);
}

// Turns load and JSON exceptions into a text, which is also kept in `buildError_`. The revision is
// recorded only after the build has succeeded, so after a failure Sync still sees the document as
// not built.
std::string EditorSession::Build() {
    try {
        live_.Build(*doc_, runtime_);
        builtRevision_ = doc_->Revision();
        buildError_.clear();
    } catch (const engine::AssetError& e) {
        buildError_ = e.what();
    } catch (const nlohmann::json::exception& e) {
        buildError_ = doc_->File() + ": " + e.what();
    }
    return buildError_;
}

// Brings the live objects up to the document, doing nothing when its revision is already built.
// The error returned is that of the failed step, even when the step was undone and the rebuild
// went well; it is a copy because that rebuild clears `buildError_`.
std::string EditorSession::Sync() {
    if (!doc_ || doc_->Revision() == builtRevision_) return {};
    const std::string error = Build();
    if (!error.empty() && doc_->CanUndo()) {
        // Take the last step back: the level must stay loadable.
        doc_->Undo();
        // Otherwise Redo could bring back the very step that failed to build.
        doc_->DiscardRedo();
        Build();
    }
    return error;
}

// Runs `change` on the document and turns its exceptions into the returned reason. With
// `deferBuild` the live objects stay behind the document until someone calls Sync, and a build
// error shows up only there.
std::string EditorSession::Edit(const std::function<void(Json&)>& change,
                                const std::string& mergeKey, bool deferBuild) {
    if (!doc_) return "no level is open";
    try {
        doc_->Edit(change, mergeKey);
    } catch (const std::exception& e) {
        return e.what();
    }
    return deferBuild ? std::string() : Sync();
}

bool EditorSession::Undo() {
    if (!doc_ || !doc_->Undo()) return false;
    Sync();
    // The selected node may have gone with the step. The test comes after Sync, because Sync can
    // itself step the document back.
    if (selection && !doc_->Node(*selection)) selection.reset();
    return true;
}

bool EditorSession::Redo() {
    if (!doc_ || !doc_->Redo()) return false;
    // Sync undoes the redone step again if it does not build, so the selection is tested against
    // whatever document is left.
    Sync();
    if (selection && !doc_->Node(*selection)) selection.reset();
    return true;
}

void EditorSession::Save(const std::string& file) {
    if (!doc_) throw engine::AssetError("no level is open");
    doc_->Save(file);
    // Reached only when the save did not throw; after a failed save the list is still there.
    clearedReferences.clear();
}

// Looks the object up anew on each call; null when nothing is selected or the path has no live
// object. A rebuild may replace the objects, so the pointer should not be kept across a Sync.
engine::SceneObject* EditorSession::Selected() const {
    return selection ? live_.ObjectAt(*selection) : nullptr;
}

// Writes an inspector change into the document without building, so the caller has to call Sync
// afterwards. The path must not be empty and must start with a field name: a list index there
// makes std::get throw.
std::string EditorSession::ApplyFieldChange(engine::Component& component,
                                            const FieldChange& change) {
    auto place = live_.PlaceOf(&component);
    if (!place || !place->Writable())
        return "this part of a template copy has no id to override it by";
    Json token = change.token;
    std::string idGiven;
    if (change.giveId) {
        // The id goes into the document in the same step as the reference to it.
        Json probe = doc_->Root();
        // Run on a copy first, only to learn the id, because the token and `whole` are made before
        // the edit starts. The edit runs it again on the real document, and both runs must give
        // the same id, as the token already names it.
        idGiven = change.giveId(probe);
        // Has to come before EncodeField, which is given `live_` to encode the whole field.
        live_.NoteId(change.target, idGiven);
        token = "#" + idGiven;
    }
    auto* built = dynamic_cast<engine::Component*>(live_.Pristine(&component));
    // Encodes the path's first field entire: for the path waypoints, 2 that is all of "waypoints".
    const Json whole =
        EncodeField(built ? *built : component, std::get<std::string>(change.path.front()), live_);
    // Made of the component's address, the path length and the first field's name: the path color,
    // 1 on a component at 4096 gives "field:4096:2color". Elements of one list share a key, since
    // the index is not in it.
    const std::string mergeKey =
        "field:" + std::to_string(reinterpret_cast<std::uintptr_t>(&component)) + ":" +
        Json(change.path.size()).dump() + std::get<std::string>(change.path.front());
    // Only numbers and arrays, the values a drag can change step by step, carry the merge key; a
    // reference, text or switch is passed with an empty one.
    const bool continuous = token.is_number() || token.is_array();
    // A guard given a path turns to face along it, in the same step.
    std::optional<std::pair<engine::Vector3, engine::Vector3>> facing;
    // Matches only a change of the entire field, a path of exactly one step.
    if (change.path == FieldPath{std::string("pathContainer")})
        if (auto yaw = FacingOnPath(component, change.target))
            if (engine::SceneObject* guard = live_.ObjectAt(place->node)) {
                engine::Transform* t = guard->GetTransform();
                const engine::Quaternion world = engine::math::Euler(0, *yaw, 0);
                // The yaw is a world angle but the document stores local rotation, so the parent's
                // turn is taken out: under a parent turned 90 degrees, a world yaw of 90 is stored
                // as 0.
                const engine::Quaternion local =
                    t->Parent() ? glm::inverse(t->Parent()->Rotation()) * world : world;
                const Json e = Token(local);
                facing.emplace(
                    t->LocalPosition(),
                    engine::Vector3(e[0].get<float>(), e[1].get<float>(), e[2].get<float>()));
            }
    // The live objects stay as they are until the caller syncs: it may still be drawing them.
    return Edit(
        [&](Json& root) {
            if (change.giveId) change.giveId(root);
            if (change.wholeField)
                WriteField(root, *place, {change.path.front()}, whole, whole);
            else
                WriteField(root, *place, change.path, token, whole);
            if (facing) SetTransform(root, place->node, facing->first, facing->second);
        },
        continuous ? mergeKey : std::string(), true);
}

namespace {
// Rounds to the nearest multiple of `grid`: 1.3 on a grid of 0.5 is 2.6 steps, rounded to 3, which
// gives 1.5. A grid of 0 or less leaves the value alone.
float Snap(float v, float grid) {
    return grid > 0 ? std::round(v / grid) * grid : v;
}
}  // namespace

std::string EditorSession::Drop(const std::string& templatePath, engine::Vector3 p, float grid,
                                float yaw) {
    if (!doc_) return "no level is open";
    p.x = Snap(p.x, grid);
    p.y = 0;  // on the ground, not a rounding error above it
    p.z = Snap(p.z, grid);
    engine::SceneObject* root = live_.Root();
    // `p` is a world point, while the new node is placed relative to its parent, here the level's
    // root.
    const engine::Vector3 local = root ? root->GetTransform()->InverseTransformPoint(p) : p;
    NodePath added;
    const std::string error =
        Edit([&](Json& doc) { added = AddTemplate(doc, {}, templatePath, local, yaw); });
    if (error.empty()) selection = added;
    return error;
}

// Moves the selection to a world X and Z, in the live object and in the document. With a merge key
// the build is put off, and the live transform set here is what shows the move meanwhile.
std::string EditorSession::MoveSelection(engine::Vector3 p, float grid,
                                         const std::string& mergeKey) {
    engine::SceneObject* o = Selected();
    // An empty path is the root of the document, which cannot be moved this way.
    if (!o || selection->empty()) return "select an object of the level first";
    engine::Transform* t = o->GetTransform();
    p.x = Snap(p.x, grid);
    p.z = Snap(p.z, grid);
    // The height given by the caller is ignored in favour of the object's own: moving an object at
    // height 2 to X 3, Z 4 puts it at (3, 2, 4). It must be set before the change to local space,
    // which uses all three coordinates.
    p.y = t->Position().y;
    engine::Transform* parent = t->Parent();
    const engine::Vector3 local = parent ? parent->InverseTransformPoint(p) : p;
    t->SetLocalPosition(local);
    const NodePath path = *selection;
    return Edit([&](Json& doc) { SetTransform(doc, path, local); }, mergeKey, !mergeKey.empty());
}

// Sets an absolute world yaw; it does not add to the present one. The rotation is built from the
// yaw alone, so any tilt the object had is replaced.
std::string EditorSession::TurnSelection(float yaw, float step, const std::string& mergeKey) {
    engine::SceneObject* o = Selected();
    if (!o || selection->empty()) return "select an object of the level first";
    engine::Transform* t = o->GetTransform();
    // With a step of 15, a yaw of 50 is 3.33 steps, rounded to 3, which gives 45.
    if (step > 0) yaw = std::round(yaw / step) * step;
    const engine::Quaternion world = engine::math::Euler(0, yaw, 0);
    engine::Transform* parent = t->Parent();
    const engine::Quaternion local = parent ? glm::inverse(parent->Rotation()) * world : world;
    t->SetLocalRotation(local);
    const NodePath path = *selection;
    const Json euler = Token(local);
    const engine::Vector3 e{euler[0].get<float>(), euler[1].get<float>(), euler[2].get<float>()};
    // SetTransform takes a position along with the angles, so the present one is passed back
    // unchanged.
    const engine::Vector3 position = t->LocalPosition();
    return Edit([&](Json& doc) { SetTransform(doc, path, position, e); }, mergeKey,
                !mergeKey.empty());
}

// Records world position and rotation but local scale, which is the mix TransformGroup expects.
EditorSession::GroupStart EditorSession::StartOf(const NodePath& node,
                                                 const engine::SceneObject& object) {
    const engine::Transform* t = object.GetTransform();
    return {node, t->Position(), t->Rotation(), t->LocalScale()};
}

// Turns and scales a group about `pivot`. `yaw` and `ratio` count from the recorded start, not
// from the last call, so repeated calls during a drag do not pile up rounding errors or growth.
std::string EditorSession::TransformGroup(const std::vector<GroupStart>& start,
                                          const engine::Vector3& pivot, float yaw, float ratio,
                                          float step, const std::string& mergeKey) {
    if (start.empty()) return "select an object of the level first";
    if (step > 0) {
        const float first = engine::math::ToEuler(start.front().rotation).y;
        // Snaps the resulting yaw of the first object, and the others turn by the same amount. If
        // it starts at 10 degrees, a yaw of 30 with a step of 15 aims at 40, snaps to 45 and
        // becomes a turn of 35.
        yaw = std::round((first + yaw) / step) * step - first;
    }
    const engine::Quaternion turn = engine::math::Euler(0, yaw, 0);
    struct Placed {
        NodePath node;
        engine::Vector3 position, euler, scale;
    };
    std::vector<Placed> placed;
    for (const GroupStart& s : start) {
        engine::SceneObject* o = live_.ObjectAt(s.node);
        if (!o) continue;
        engine::Transform* t = o->GetTransform();
        engine::Vector3 offset = turn * (s.position - pivot);
        // Only X and Z spread out from the pivot; heights stay. With no turn and a ratio of 2, an
        // offset of (2, 1, 0) becomes (4, 1, 0).
        offset.x *= ratio;
        offset.z *= ratio;
        const engine::Vector3 world = pivot + offset;
        const engine::Quaternion rotation = turn * s.rotation;
        engine::Transform* parent = t->Parent();
        t->SetLocalPosition(parent ? parent->InverseTransformPoint(world) : world);
        t->SetLocalRotation(parent ? glm::inverse(parent->Rotation()) * rotation : rotation);
        t->SetLocalScale(s.scale * ratio);
        const Json e = Token(t->LocalRotation());
        placed.push_back({s.node,
                          t->LocalPosition(),
                          {e[0].get<float>(), e[1].get<float>(), e[2].get<float>()},
                          t->LocalScale()});
    }
    // The whole group is written in one Edit, so a failure in any node is reported for the group
    // as a whole.
    return Edit(
        [&](Json& doc) {
            for (const Placed& p : placed) {
                SetTransform(doc, p.node, p.position, p.euler);
                // A turn alone leaves the sizes as the file has them.
                if (ratio != 1) (*NodeAt(doc, p.node))["transform"]["scale"] = Token(p.scale);
            }
        },
        mergeKey, !mergeKey.empty());
}

// Adds a waypoint as the last child of the path object and selects it. `p` is a world point; the
// child stores it relative to the path.
std::string EditorSession::AddPathNode(const NodePath& path, engine::Vector3 p, float grid) {
    engine::SceneObject* owner = live_.ObjectAt(path);
    if (!owner) return "no such patrol path";
    p.x = Snap(p.x, grid);
    p.z = Snap(p.z, grid);
    const engine::Vector3 local = owner->GetTransform()->InverseTransformPoint(p);
    NodePath added;
    const std::string error = Edit([&](Json& root) {
        Json& node = *NodeAt(root, path);
        // The count of present children numbers the new one: with three children it is "P3".
        const int count = node.contains("children") ? static_cast<int>(node["children"].size()) : 0;
        added = AddTemplate(root, path, "P" + std::to_string(count), local);
        Json& made = *NodeAt(root, added);
        // Strips what AddTemplate wrote for the template and its transform, leaving a plain node
        // that has only a position.
        made.erase("template");
        made.erase("transform");
        made["transform"] = {{"position", Token(local)}};
        // A path that lists its waypoints gets the new one at the end of its list.
        if (node.contains("components"))
            for (Json& c : node["components"])
                if (c.value("type", "") == "PathManager" && c.contains("waypoints") &&
                    !c["waypoints"].empty())
                    c["waypoints"].push_back("#" + EnsureId(root, added));
    });
    if (error.empty()) selection = added;
    return error;
}

// Gives the node a new parent without moving or turning it in the world. The local values are
// worked out from the live transforms first: a node at (7, 0, 1) under an unturned, unscaled
// parent at (5, 0, 0) gets (2, 0, 1). Scale is not rewritten, so the size follows the new parent's
// scale.
std::string EditorSession::MoveUnder(const NodePath& node, const NodePath& parent) {
    engine::SceneObject* moved = live_.ObjectAt(node);
    engine::SceneObject* target = live_.ObjectAt(parent);
    if (!moved || !target) return "no such object";
    const engine::Transform* t = moved->GetTransform();
    const engine::Transform* p = target->GetTransform();
    const engine::Vector3 local = p->InverseTransformPoint(t->Position());
    const engine::Quaternion rotation = glm::inverse(p->Rotation()) * t->Rotation();
    const Json euler = Token(rotation);
    const engine::Vector3 e{euler[0].get<float>(), euler[1].get<float>(), euler[2].get<float>()};
    NodePath result;
    const std::string error = Edit([&](Json& root) {
        // The old path may lead elsewhere once the node has moved, so the transform and the
        // selection use the returned one.
        result = Reparent(root, node, parent);
        SetTransform(root, result, local, e);
    });
    if (error.empty()) selection = result;
    return error;
}

std::string EditorSession::DuplicateSelection() {
    // The root is refused too: a copy goes next to its original, and the root has no siblings.
    if (!selection || selection->empty()) return "select an object of the level first";
    NodePath copy;
    const NodePath path = *selection;
    const std::string error = Edit([&](Json& doc) { copy = Duplicate(doc, path); });
    if (error.empty()) selection = copy;
    return error;
}

std::string EditorSession::DeleteSelection() {
    if (!selection || selection->empty()) return "select an object of the level first";
    const NodePath path = *selection;
    std::vector<Reference> refs;
    const std::string error = Edit([&](Json& doc) {
        // Has to be gathered before Delete, which sets these references to none and leaves nothing
        // to find them by.
        refs = ReferencesTo(doc, IdsOf(doc, path));
        Delete(doc, path);
    });
    if (!error.empty()) return error;
    selection.reset();
    // Earlier entries are kept by path, and a delete shifts the siblings after it: once child 1 is
    // gone, child 3 is child 2.
    for (Reference& r : clearedReferences)
        if (auto moved = PathAfterDelete(r.node, path)) r.node = *moved;
    // References held by the deleted nodes themselves have no path any more and are left out.
    for (Reference& r : refs)
        if (auto moved = PathAfterDelete(r.node, path))
            clearedReferences.push_back({*moved, r.text});
    return {};
}

engine::NavBakeSettings EditorSession::DefaultBakeSettings() {
    engine::NavBakeSettings s;
    // Floors on the default layer; walls (layer 10) block, so paths go round them.
    s.walkableLayers = 1u << 0;
    // The masks hold one bit per layer, so layer 10 is the value 1024, not 10.
    s.obstacleLayers = 1u << 10;
    return s;
}

// Bakes from the document as it stands in memory, unsaved edits included, and changes nothing in
// it. On failure the result is empty and `error` holds the reason.
std::optional<std::string> EditorSession::BakedNavmesh(const engine::NavBakeSettings& settings,
                                                       std::string& error) {
    if (!doc_) {
        error = "no level is open";
        return std::nullopt;
    }
    // Going through text gives the baker a plain nlohmann::json of its own, apart from the
    // document's type.
    const nlohmann::json plain = nlohmann::json::parse(doc_->Root().dump());
    return engine::NavLevelBaker::BakeJson(plain, doc_->File(), runtime_.GetResources(), settings,
                                           error);
}

// Gives the bytes of the first "Level" component that has them as a string, or an empty text. The
// is_object test must come first, since value() throws on anything that is not an object.
std::string EditorSession::StoredNavmesh() const {
    if (!doc_) return {};
    for (const Json& c : doc_->Root().value("components", Json::array()))
        if (c.is_object() && c.value("type", "") == "Level" && c.contains("bytes") &&
            c["bytes"].is_string())
            return c["bytes"].get<std::string>();
    return {};
}

std::string EditorSession::Bake(const engine::NavBakeSettings& settings) {
    std::string error;
    // Baked before the edit begins, so a failed bake leaves the document and its undo steps alone.
    auto base64 = BakedNavmesh(settings, error);
    if (!base64) return error;
    return Edit([&](Json& root) {
        for (Json& c : root["components"])
            if (c.is_object() && c.value("type", "") == "Level") {
                // Only the first "Level" component takes the bytes; the return ends the search.
                c["bytes"] = *base64;
                return;
            }
    });
}

}  // namespace editor
