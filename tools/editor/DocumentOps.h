#pragma once

// The edits the editor makes to a scene document, as functions of its JSON: they are what the
// panels, the mouse tools and the scripted edits call inside LevelDocument::Edit. Each keeps
// the document loadable: ids stay unique in the file, and no "#id" is left pointing at an
// object that was deleted. Bad arguments throw std::invalid_argument with a one-line reason.

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/Math.h"
#include "tools/editor/LevelDocument.h"

namespace editor {

struct ComponentPlace;
}  // namespace editor

namespace engine {
class Object;
}

namespace editor {

// A step into a field: a member name or a list index.
using FieldStep = std::variant<std::string, size_t>;
using FieldPath = std::vector<FieldStep>;

// A change of one field of a live component, made by the inspector.
struct FieldChange {
    FieldPath path;
    Json token;
    // A change of length, or anything else the document can only take as the whole field.
    bool wholeField = false;
    // A reference to an object of the document that has no id yet: `giveId` gives it one
    // (returning it), and the token is then "#" and that id.
    std::function<std::string(Json& root)> giveId;
    const engine::Object* target = nullptr;
};

// Writes `token` at `path` in the fields of the component at `place`. `whole` is the
// encoding of the path's first field entire, used where the document has no value to write
// into (a default not yet written, a list that changed length, a template's override).
void WriteField(Json& root, const ComponentPlace& place, const FieldPath& path, const Json& token,
                const Json& whole);

void Rename(Json& root, const NodePath& node, const std::string& name);
void SetActive(Json& root, const NodePath& node, bool active);
// Local position and rotation (Euler degrees) of a node's transform.
void SetTransform(Json& root, const NodePath& node, const engine::Vector3& position,
                  const std::optional<engine::Vector3>& eulerDegrees = std::nullopt);
// A copy after the original, with fresh ids; references inside the copy point into it.
NodePath Duplicate(Json& root, const NodePath& node);
// A copy of `node` (from this level or another) as the last child of `parent`, with fresh ids;
// its references to objects the level does not have become none. Returns its path.
NodePath Paste(Json& root, const NodePath& parent, Json node);
// Removes the node; references to it (or to anything below it) elsewhere become none.
void Delete(Json& root, const NodePath& node);
// Moves the node to be child `index` of `parent` (at the end for -1). Returns its new path.
NodePath Reparent(Json& root, const NodePath& node, const NodePath& parent, int index = -1);
// A new child of `parent` copying the template at `templatePath` ("Walls/Wall"), named after
// it (numbered when the name is taken), at a local position and turn about Y.
NodePath AddTemplate(Json& root, const NodePath& parent, const std::string& templatePath,
                     const engine::Vector3& position, float yawDegrees = 0);
// A component of a registered class added at the end of the node's own; returns its index.
int AddComponent(Json& root, const NodePath& node, const std::string& type);
// Removes the node's own component `index`; references to it elsewhere become none.
void RemoveComponent(Json& root, const NodePath& node, int index);
// A new empty child of `parent`, named `name` (numbered when the name is taken).
NodePath AddChild(Json& root, const NodePath& parent, const std::string& name);
// Gives the node (or its component `component`) an id when it has none; returns the id.
std::string EnsureId(Json& root, const NodePath& node, int component = -1);
// The ids a delete of the node (or of its component `component`) would take away.
std::set<std::string> IdsOf(const Json& root, const NodePath& node, int component = -1);
// A field that names one of a set of ids: whose it is, and "Guard: PatrolTask.path".
struct Reference {
    NodePath node;
    std::string text;
};
// Every field and override of the document that names one of `ids`.
std::vector<Reference> ReferencesTo(const Json& root, const std::set<std::string>& ids);
// Where a node stands once `deleted` is gone (none when it was the deleted node or under it).
std::optional<NodePath> PathAfterDelete(NodePath path, const NodePath& deleted);
// The first node whose "name" is `name` (depth first), if any.
std::optional<NodePath> FindByName(const Json& root, const std::string& name);

}  // namespace editor
