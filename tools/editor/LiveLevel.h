#pragma once

// The live copy of an open document: its objects built into the editor's scene (drawn by the
// game's renderer, never updated), and the map between them and the document's nodes, so a
// click on an object finds its node and an edited field finds where it is written.
//
// A node that copies a template ("template": "Guards/Patroller") becomes a copy of that
// template's root with the node's own components and children after the template's. The
// template's own components are written through the node's "overrides" ("move.speed"), which
// is possible only for those that carry an id in the template's file.

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "tools/editor/LevelDocument.h"

namespace engine {
class Component;
class Object;
class Runtime;
class Template;
}  // namespace engine

namespace editor {

// Where the fields of a live component are written in the document.
struct ComponentPlace {
    NodePath node;
    int ownIndex = -1;       // index in the node's "components"; -1 for the others
    std::string overrideId;  // a template component: the id its overrides are written under
    bool isTransform = false;
    bool Writable() const { return isTransform || ownIndex >= 0 || !overrideId.empty(); }
};

class LiveLevel {
public:
    LiveLevel() = default;
    ~LiveLevel();
    LiveLevel(const LiveLevel&) = delete;
    LiveLevel& operator=(const LiveLevel&) = delete;

    // Replaces the live copy with one of `doc`, in the current runtime's scene. Throws
    // engine::AssetError naming the file and field when the document does not build; the
    // previous copy is then kept.
    void Build(const LevelDocument& doc, engine::Runtime& runtime);
    void Clear();
    engine::SceneObject* Root() const { return root_.Get(); }

    engine::SceneObject* ObjectAt(const NodePath& path) const;
    // The document node of a live object: the object's own node, or that of the template copy
    // it is part of. None for objects outside the level.
    std::optional<NodePath> NodeOf(const engine::SceneObject* object) const;
    // True when the object is a node of the document (not a part inside a template copy).
    bool IsNode(const engine::SceneObject* object) const;
    std::optional<ComponentPlace> PlaceOf(const engine::Component* component) const;
    // The id of an object or component of the document (live or built), or empty.
    std::string IdOf(const engine::Object* object) const;
    // The live object or component carrying this id in the document.
    engine::Object* ById(const std::string& id) const;
    // The objects as the loader built them, before any Awake changed a field (a live copy runs
    // Awake and OnEnable when it enters the scene): what the inspector shows and the encoder
    // writes. Pristine gives the built counterpart of a live object, LiveOf the other way.
    engine::Object* Pristine(const engine::Object* live) const;
    engine::Object* LiveOf(const engine::Object* pristine) const;
    // Objects that are nodes of the document, and the writable places of components.
    const std::unordered_map<const engine::SceneObject*, NodePath>& Nodes() const { return nodes_; }
    const std::unordered_map<const engine::Component*, ComponentPlace>& Places() const {
        return places_;
    }
    // Records an id just given in the document, so encodings name it before the next build.
    void NoteId(const engine::Object* object, const std::string& id);
    // The resources path of a loaded template whose root this is ("Objects/Bullet"), or empty.
    std::string TemplatePathOf(const engine::SceneObject* root) const;

private:
    void Map(const Json& node, engine::SceneObject* live, const NodePath& path);

    engine::Ref<engine::SceneObject> root_;
    std::unordered_map<const engine::SceneObject*, NodePath> nodes_;
    std::unordered_map<const engine::Component*, ComponentPlace> places_;
    std::unordered_map<const engine::Object*, std::string> ids_;
    std::unordered_map<std::string, engine::Ref<engine::Object>> byId_;
    std::vector<std::shared_ptr<engine::Template>> templates_;  // kept alive with the copy
    mutable std::unordered_map<const engine::SceneObject*, std::string> templateRoots_;
    std::unordered_map<const engine::Object*, engine::Object*> pristine_, live_;
};

// Resources paths of every template (scene-object file) under `folder` of the resources root,
// sorted ("Guards/Patroller", "Walls/Wall").
std::vector<std::string> TemplatePaths(const std::string& assetsRoot,
                                       const std::string& folder = {});

}  // namespace editor
