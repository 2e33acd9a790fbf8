#pragma once

// What the editor works on, without its panels: the open document, its live copy in the
// runtime's scene, the selection, and the edits the panels, mouse tools and scripts make. Every
// edit is one step of the document's history; the live copy is rebuilt from the document
// whenever it moved on (after an edit, an undo or a redo).

#include <optional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/nav/NavMeshBaker.h"
#include "tools/editor/DocumentOps.h"
#include "tools/editor/LevelDocument.h"
#include "tools/editor/LiveLevel.h"

namespace engine {
class Component;
class Runtime;
}  // namespace engine

namespace editor {

struct FieldChange;

class EditorSession {
public:
    explicit EditorSession(engine::Runtime& runtime) : runtime_(runtime) {}

    // Opens a file (a path on disk, or a resources path such as "Levels/Level1 Variant").
    // Throws engine::AssetError naming the file; the open document stays as it was.
    void Open(const std::string& fileOrPath);
    // Makes `doc` the open document (a new level, a recovered copy). Throws engine::AssetError
    // when it does not build; the open document stays as it was.
    void Adopt(LevelDocument doc);
    // A new level (an empty room with the player, a crate and its place), baked, to be saved
    // as `file`. Throws engine::AssetError when it cannot be made.
    void NewLevel(const std::string& file);
    bool IsOpen() const { return doc_.has_value(); }
    LevelDocument& Doc() { return *doc_; }
    LiveLevel& Live() { return live_; }
    const LiveLevel& Live() const { return live_; }
    engine::Runtime& GetRuntime() { return runtime_; }

    // Runs `change` as one step of the history (merged with the previous one of the same
    // key) and rebuilds the live copy unless `deferBuild`. An edit that makes the level
    // unloadable is taken back; the message is returned.
    std::string Edit(const std::function<void(Json&)>& change, const std::string& mergeKey = {},
                     bool deferBuild = false);
    // Rebuilds the live copy when the document moved on since the last build. When the level
    // no longer builds, the last step is taken back and the reason returned.
    std::string Sync();
    // Builds the live copy again (after a play-test destroyed it).
    std::string Rebuild() {
        builtRevision_ = -1;
        return Sync();
    }
    bool Undo();
    bool Redo();
    void Save(const std::string& file = {});

    std::optional<NodePath> selection;
    engine::SceneObject* Selected() const;

    // Writes a change made by the inspector to a live component's field. The live copy is
    // rebuilt at the next Sync.
    std::string ApplyFieldChange(engine::Component& component, const FieldChange& change);

    // A template dropped at a point of the ground, snapped to the grid when `grid` > 0.
    std::string Drop(const std::string& templatePath, engine::Vector3 worldPoint, float grid = 0,
                     float yaw = 0);
    // Moves the selection so that its origin is at `worldPoint` (y kept), snapped.
    std::string MoveSelection(engine::Vector3 worldPoint, float grid = 0,
                              const std::string& mergeKey = {});
    // Turns the selection about Y to `yawDegrees` (world), snapped to `step` degrees when > 0.
    std::string TurnSelection(float yawDegrees, float step = 0, const std::string& mergeKey = {});
    // Where one object of a selection stood when a turn or a scale began (world position and
    // rotation, local scale).
    struct GroupStart {
        NodePath node;
        engine::Vector3 position{0};
        engine::Quaternion rotation{1, 0, 0, 0};
        engine::Vector3 scale{1};
    };
    static GroupStart StartOf(const NodePath& node, const engine::SceneObject& object);
    // Turns every object of `start` by `yawDegrees` about world up through `pivot` and scales
    // it by `ratio`, its distance from the pivot on the ground too (heights stay). With `step`
    // > 0 the first object's yaw lands on a multiple of it and the rest turn as far. One step
    // of the history with the previous one of `mergeKey`.
    std::string TransformGroup(const std::vector<GroupStart>& start, const engine::Vector3& pivot,
                               float yawDegrees, float ratio, float step = 0,
                               const std::string& mergeKey = {});
    // A new waypoint at the end of the patrol path at `path` (a PathManager's object), at a
    // point of the ground; it is then selected.
    std::string AddPathNode(const NodePath& path, engine::Vector3 worldPoint, float grid = 0);
    // Moves a node under another, keeping where it stands in the world; selects it.
    std::string MoveUnder(const NodePath& node, const NodePath& parent);
    std::string DuplicateSelection();
    // Deletes the selection; the references that pointed into it are kept in
    // clearedReferences.
    std::string DeleteSelection();

    // Bakes the navmesh of the document as it is now into its Level component's bytes, with
    // the level baker's code. Gives an empty string on success, else the one-line reason.
    std::string Bake(const engine::NavBakeSettings& settings);
    // The navmesh a bake would write now (base64), or none with the reason in `error`.
    std::optional<std::string> BakedNavmesh(const engine::NavBakeSettings& settings,
                                            std::string& error);
    // The navmesh the document holds (base64; empty when never baked).
    std::string StoredNavmesh() const;
    static engine::NavBakeSettings DefaultBakeSettings();

    const std::string& LastBuildError() const { return buildError_; }

    // References that deletes set to none since the level was opened or saved, for the checks.
    std::vector<Reference> clearedReferences;

private:
    std::string Build();

    engine::Runtime& runtime_;
    std::optional<LevelDocument> doc_;
    LiveLevel live_;
    int builtRevision_ = -1;
    std::string buildError_;
};

// The resources root a level file belongs to: the folder above its "Levels" folder.
std::string AssetsRootOf(const std::string& file);

}  // namespace editor
