/*
 * Turns an open document into live scene objects and keeps the lookup tables between the two.
 * Build has the loader make a template from the JSON, clones that into the scene and lets Map walk
 * the JSON and the clone side by side to fill the tables, which the queries then read. IdOf,
 * PlaceOf and NoteId also take built objects and translate them to live ones first. The tables are
 * keyed by raw pointers, so they describe one copy only, and Build and Clear empty them together.
 */
#include "tools/editor/LiveLevel.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/core/Component.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "engine/ui/TextTable.h"

namespace editor {

using engine::Component;
using engine::SceneObject;

namespace {

// Index path of an object of a template's tree from its root, for finding the same object
// in a copy of that tree.
std::vector<int> IndexPath(const SceneObject* o) {
    // Climbs to the root and inserts each index at the front, so the path reads from the root
    // down; the root itself gives an empty path.
    std::vector<int> path;
    for (; o && o->Parent(); o = o->Parent()) {
        const auto& siblings = o->Parent()->Children();
        for (size_t i = 0; i < siblings.size(); ++i)
            if (siblings[i].get() == o) path.insert(path.begin(), static_cast<int>(i));
    }
    return path;
}

// An empty path gives `o` itself. An index past the end of the children gives nullptr, so a copy
// with fewer children than expected is no out-of-range read.
SceneObject* Follow(SceneObject* o, const std::vector<int>& path) {
    for (int i : path) {
        if (!o || i >= static_cast<int>(o->Children().size())) return nullptr;
        o = o->Children()[static_cast<size_t>(i)].get();
    }
    return o;
}

int ComponentIndex(const Component* c) {
    const auto& list = c->GetSceneObject()->Components();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == c) return static_cast<int>(i);
    return -1;
}

}  // namespace

LiveLevel::~LiveLevel() {
    Clear();
}

void LiveLevel::Clear() {
    if (SceneObject* r = root_.Get()) engine::DestroyImmediate(r);
    root_ = {};
    nodes_.clear();
    places_.clear();
    ids_.clear();
    byId_.clear();
    // The keys of live_ and the values of pristine_ point into the built template released here,
    // so these three have to be emptied together, after the live objects are gone.
    templates_.clear();
    pristine_.clear();
    live_.clear();
}

engine::Object* LiveLevel::Pristine(const engine::Object* live) const {
    auto it = pristine_.find(live);
    return it == pristine_.end() ? nullptr : it->second;
}

engine::Object* LiveLevel::LiveOf(const engine::Object* pristine) const {
    auto it = live_.find(pristine);
    return it == live_.end() ? nullptr : it->second;
}

void LiveLevel::Build(const LevelDocument& doc, engine::Runtime& runtime) {
    // The document's own Json type is not the one the loader takes, so the tree crosses over as
    // text.
    const nlohmann::json plain = nlohmann::json::parse(doc.Root().dump());
    std::shared_ptr<engine::Template> built =
        engine::Template::Build(plain, doc.File(), runtime.GetResources());
    // Only now, because the template build above throws on a bad document and the previous copy
    // and its tables must survive that.
    Clear();
    std::unordered_map<const engine::Object*, engine::Object*> map;
    std::unique_ptr<SceneObject> copy = engine::CloneDetached(*built->Root(), &map);
    // The clone map goes from built to made objects; it is stored in both directions for Pristine
    // and LiveOf.
    for (const auto& [original, made] : map) {
        pristine_[made] = const_cast<engine::Object*>(original);
        live_[original] = made;
    }
    SceneObject* live = runtime.GetScene().Adopt(std::move(copy));
    root_ = engine::Ref<SceneObject>(live);
    // Keeps the built objects alive for as long as pristine_ points at them.
    templates_.push_back(built);
    Map(doc.Root(), live, {});
}

// `node` and `live` must describe the same object. The recursion follows the document's children
// only, so parts inside a template copy get no entry in nodes_, and IsNode is false for them.
void LiveLevel::Map(const Json& node, SceneObject* live, const NodePath& path) {
    nodes_[live] = path;
    // Should an id occur twice, ids_ keeps it for both objects while byId_ ends up with the one
    // mapped last.
    if (auto id = node.find("id"); id != node.end() && id->is_string()) {
        ids_[live] = id->get<std::string>();
        byId_[id->get<std::string>()] = engine::Ref<engine::Object>(live);
    }
    places_[live->GetTransform()] = {path, -1, {}, true};
    // Component 0 is the Transform, which "components" does not list, so without a template the
    // node's own components start at 1.
    size_t firstOwnComponent = 1, firstOwnChild = 0;
    if (auto t = node.find("template"); t != node.end() && t->is_string()) {
        std::shared_ptr<engine::Template> inner =
            engine::Runtime::Current()->GetResources().LoadTemplate(t->get<std::string>());
        if (inner) {
            templates_.push_back(inner);
            // The template's parts come first in the copy. If its root has a Transform, two more
            // components and two children, the node's components[0] is live component 3 and its
            // children[0] is live child 2.
            firstOwnComponent = inner->Root()->Components().size();
            firstOwnChild = inner->Root()->Children().size();
            // Parts of the copy: those of the template's file with an id take overrides.
            for (const auto& [id, ref] : inner->Ids()) {
                // Ids can also name scene objects; those are no components and get no override
                // place here.
                auto* c = dynamic_cast<Component*>(ref.Get());
                if (!c) continue;
                // `c` belongs to the loaded template, not to the live copy, so its counterpart is
                // found by the same child path and the same component index.
                SceneObject* o = Follow(live, IndexPath(c->GetSceneObject()));
                const int index = ComponentIndex(c);
                if (o && index >= 0 && index < static_cast<int>(o->Components().size()))
                    places_[o->Components()[static_cast<size_t>(index)].get()] = {path, -1, id,
                                                                                  false};
            }
        }
    }
    if (auto comps = node.find("components"); comps != node.end() && comps->is_array()) {
        for (size_t k = 0; k < comps->size(); ++k) {
            const size_t index = firstOwnComponent + k;
            // The live object can have fewer components than the indices computed here expect; the
            // rest then stay without a place.
            if (index >= live->Components().size()) break;
            Component* c = live->Components()[index].get();
            places_[c] = {path, static_cast<int>(k), {}, false};
            const Json& cj = (*comps)[k];
            if (auto id = cj.find("id"); id != cj.end() && id->is_string()) {
                ids_[c] = id->get<std::string>();
                byId_[id->get<std::string>()] = engine::Ref<engine::Object>(c);
            }
        }
    }
    if (auto kids = node.find("children"); kids != node.end() && kids->is_array()) {
        for (size_t i = 0; i < kids->size(); ++i) {
            const size_t index = firstOwnChild + i;
            if (index >= live->Children().size()) break;
            NodePath childPath = path;
            childPath.push_back(static_cast<int>(i));
            Map((*kids)[i], live->Children()[index].get(), childPath);
        }
    }
}

// nodes_ is keyed by object, so this direction is a linear search. It returns nullptr for a path
// that has no live object.
SceneObject* LiveLevel::ObjectAt(const NodePath& path) const {
    for (const auto& [o, p] : nodes_)
        if (p == path) return const_cast<SceneObject*>(o);
    return nullptr;
}

// The first ancestor with an entry wins, so a part deep inside a template copy resolves to the
// node that made the copy. A null object gives none.
std::optional<NodePath> LiveLevel::NodeOf(const SceneObject* object) const {
    for (const SceneObject* o = object; o; o = o->Parent())
        if (auto it = nodes_.find(o); it != nodes_.end()) return it->second;
    return std::nullopt;
}

bool LiveLevel::IsNode(const SceneObject* object) const {
    return nodes_.count(object) > 0;
}

// A component without an entry, such as a template's component without an id, still gets its node,
// but with index -1 and no override id, so Writable() is false for it.
std::optional<ComponentPlace> LiveLevel::PlaceOf(const Component* component) const {
    if (auto* live = dynamic_cast<const Component*>(LiveOf(component))) component = live;
    if (auto it = places_.find(component); it != places_.end()) return it->second;
    if (component)
        if (auto node = NodeOf(component->GetSceneObject()))
            return ComponentPlace{*node, -1, {}, false};
    return std::nullopt;
}

std::string LiveLevel::IdOf(const engine::Object* object) const {
    if (const engine::Object* live = LiveOf(object)) object = live;
    auto it = ids_.find(object);
    return it == ids_.end() ? std::string() : it->second;
}

engine::Object* LiveLevel::ById(const std::string& id) const {
    auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : it->second.Get();
}

void LiveLevel::NoteId(const engine::Object* object, const std::string& id) {
    if (const engine::Object* live = LiveOf(object)) object = live;
    ids_[object] = id;
    byId_[id] = engine::Ref<engine::Object>(const_cast<engine::Object*>(object));
}

std::string LiveLevel::TemplatePathOf(const SceneObject* root) const {
    // Filled on the first call by loading every template under the resources root; later calls
    // only look up the pointer.
    if (templateRoots_.empty()) {
        engine::Resources& resources = engine::Runtime::Current()->GetResources();
        for (const std::string& path : TemplatePaths(resources.Root()))
            if (auto t = resources.LoadTemplate(path)) templateRoots_[t->Root()] = path;
    }
    auto it = templateRoots_.find(root);
    return it == templateRoots_.end() ? std::string() : it->second;
}

std::vector<std::string> TemplatePaths(const std::string& assetsRoot, const std::string& folder) {
    namespace fs = std::filesystem;
    std::vector<std::string> out;
    std::error_code ec;
    const fs::path base = fs::path(assetsRoot);
    // With the error code a missing folder or a failed step ends the loop instead of throwing. An
    // empty `folder` walks the whole resources root.
    for (auto it = fs::recursive_directory_iterator(base / folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file() || it->path().extension() != ".json") continue;
        // The language tables are objects without a type too, but never templates.
        if (*fs::relative(it->path(), base, ec).begin() == engine::TextTable::kFolder) continue;
        // Parsing without exceptions turns malformed JSON into a value that is no object, so such
        // a file is skipped by the test below.
        std::ifstream in(it->path());
        nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
        // A "type" alone marks a data asset; a file with a "type" still counts as a scene if it
        // has components, children or a template.
        const bool scene = j.is_object() && (!j.contains("type") || j.contains("components") ||
                                             j.contains("children") || j.contains("template"));
        if (!scene) continue;
        // "Guards/Patroller.json" under the root becomes "Guards/Patroller", with forward slashes
        // on every platform.
        std::string rel = fs::relative(it->path(), base, ec).replace_extension().generic_string();
        out.push_back(rel);
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace editor
