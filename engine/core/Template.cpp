/*
 * Turns a JSON tree into a detached tree of scene objects, and copies such trees, either into a
 * template being built or into the running scene. Building takes two passes: BuildNode creates the
 * objects, records their ids and queues the field reads, then ApplyReads fills the fields once all
 * the ids of the file are known. Copying has the same shape: CopyTree creates the objects and a
 * map from originals to copies, then CopyFields carries the values over and redirects references
 * through that map. A nested template is itself brought in by CloneDetached, so a change to the
 * copying code affects both building and instantiating.
 */
#include "engine/core/Template.h"

#include <algorithm>
#include <cassert>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "engine/core/AssetReference.h"
#include "engine/core/FieldCopy.h"
#include "engine/core/JsonFields.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"

namespace engine {

using nlohmann::json;

namespace {

// The ids of one file: a template's own objects, or those of a nested template's copy.
using IdScope = std::unordered_map<std::string, Object*>;

// Resolves the references of one component's read. Ids are looked up in the one scope given, so
// two files may use the same id without clashing. The scope and the resources are held by
// reference and must outlive the resolver.
class TemplateResolver : public RefResolver {
public:
    TemplateResolver(const IdScope& scope, Resources& resources, Component* pinOwner)
        : scope_(scope), resources_(resources), pinOwner_(pinOwner) {}

    Object* ResolveObject(const json& token, std::string& error) override {
        if (!token.is_string()) {
            error = "expected a reference \"#id\" or \"@path\"";
            return nullptr;
        }
        const std::string s = token.get<std::string>();
        // The size test keeps a lone "#" from being looked up as an empty id.
        if (s.size() > 1 && s[0] == '#') {
            auto it = scope_.find(s.substr(1));
            if (it == scope_.end()) {
                error = "no object or component with id '" + s.substr(1) + "' in this file";
                return nullptr;
            }
            return it->second;
        }
        if (!ReferencedPath(token).empty()) {
            std::shared_ptr<Template> t = LoadReferencedTemplate(resources_, token, error);
            // Root() is a plain pointer into a tree that the template owns, so the component that
            // refers to it pins the template as well.
            if (t && pinOwner_) pinOwner_->PinAsset(t);
            return t ? t->Root() : nullptr;
        }
        error = "expected a reference \"#id\" or \"@path\", found \"" + s + "\"";
        return nullptr;
    }

    std::shared_ptr<Asset> ResolveAsset(const json& token, std::type_index type,
                                        std::string& error) override {
        return LoadReferencedAsset(resources_, token, type, error);
    }

private:
    const IdScope& scope_;
    Resources& resources_;
    Component* pinOwner_;
};

// Which required reference fields of one component are still unset.
class MissingReferences : public FieldVisitor {
public:
    // The list of names is held by reference and must outlive the visitor.
    explicit MissingReferences(const std::vector<std::string>& required) : required_(required) {}
    std::vector<std::string> missing;

    void Leaf(std::string_view, bool&) override {}
    void Leaf(std::string_view, int&) override {}
    void Leaf(std::string_view, float&) override {}
    void Leaf(std::string_view, double&) override {}
    void Leaf(std::string_view, std::string&) override {}
    void Leaf(std::string_view, Vector2&) override {}
    void Leaf(std::string_view, Vector3&) override {}
    void Leaf(std::string_view, glm::vec4&) override {}
    void Leaf(std::string_view, Quaternion&) override {}
    void Leaf(std::string_view, Color&) override {}
    void Leaf(std::string_view, Value&) override {}
    void EnumField(std::string_view, int&, const EnumInfo&) override {}
    void AssetField(std::string_view, const AssetSlot&) override {}
    // The callbacks of lists and structs are not called, so the check covers the component's
    // direct reference fields and does not look inside either.
    void ListField(std::string_view, size_t, const std::function<void(size_t)>&,
                   const std::function<void(size_t)>&) override {}
    void StructField(std::string_view, const std::function<void()>&) override {}
    void RefField(std::string_view name, RefBase& ref, const RefKind&) override {
        if (!ref.GetObject() &&
            std::find(required_.begin(), required_.end(), name) != required_.end())
            missing.emplace_back(name);
    }

private:
    const std::vector<std::string>& required_;
};

// A field read put off until the whole tree exists, because a "#id" may name an object that comes
// later in the file. Component and scope are plain pointers: the tree and the scope must stay
// alive and in place until ApplyReads has run.
struct PendingRead {
    Component* component;
    json fields;  // a copy: override reads are assembled on the fly
    const IdScope* scope;
    std::string where;
};

// Serves one Build call. It keeps the file name and the resources by reference, and its queued
// reads point at rootScope_, so it must not be moved or copied between BuildNode and ApplyReads.
class Builder {
public:
    Builder(const std::string& file, Resources& resources) : file_(file), resources_(resources) {}

    // `depth` counts the objects above this one, nested templates' objects included.
    std::unique_ptr<SceneObject> BuildNode(const json& node, IdScope& scope,
                                           const std::string& where, int depth);
    // Runs after the outermost BuildNode has returned and before ReportMissingReferences, which
    // looks at the fields filled here.
    void ApplyReads();
    // One line per required reference that this file's own components leave unset; those of
    // nested templates were reported when their own file was loaded.
    void ReportMissingReferences() const;
    IdScope& RootScope() { return rootScope_; }
    // The deepest level passed to CheckDepth so far, which counts the levels inside nested
    // templates too.
    int Height() const { return height_; }
    std::vector<std::unique_ptr<IdScope>> scopes;

private:
    // Ends the build by exception. The objects made so far are held by unique_ptr and are
    // destroyed on the way out, so a caller of Build gets a whole template or none.
    [[noreturn]] void Fail(const std::string& where, const std::string& problem) const {
        throw AssetError(file_ + ": " + where + ": " + problem);
    }
    void Register(IdScope& scope, const json& node, Object* o, const std::string& where);
    void ApplyObjectFields(SceneObject& o, const json& node, IdScope& scope,
                           const std::string& where);
    void AddComponents(SceneObject& o, const json& node, IdScope& scope, const std::string& where);
    void AddChildren(SceneObject& o, const json& node, IdScope& scope, const std::string& where,
                     int depth);
    void CheckDepth(int depth, const std::string& where);

    const std::string& file_;
    Resources& resources_;
    IdScope rootScope_;
    std::vector<PendingRead> reads_;
    std::vector<std::pair<Component*, std::string>> ownComponents_;  // with where they are
    int height_ = 1;
};

// Called before the recursion goes deeper, so an over-deep file stops here and not by exhausting
// the stack. Depth starts at 1 for the root, and a depth equal to the limit is still accepted.
void Builder::CheckDepth(int depth, const std::string& where) {
    if (depth > Template::kMaxDepth)
        Fail(where,
             "objects nested more than " + std::to_string(Template::kMaxDepth) + " levels deep");
    height_ = std::max(height_, depth);
}

// Objects and components share one scope, so an id must be unique among both in a file. The id is
// optional. For a repeated one emplace keeps the first entry and reports false, which ends the
// build.
void Builder::Register(IdScope& scope, const json& node, Object* o, const std::string& where) {
    auto it = node.find("id");
    if (it == node.end()) return;
    if (!it->is_string() || it->get<std::string>().empty()) Fail(where + ".id", "expected a text");
    if (!scope.emplace(it->get<std::string>(), o).second)
        Fail(where + ".id", "id '" + it->get<std::string>() + "' is used twice");
}

// Name, active flag, layer and tag are set at once, since they hold no references. A key that is
// absent leaves the value alone: on a template node that is the value copied from the nested root,
// so the node states just what differs.
void Builder::ApplyObjectFields(SceneObject& o, const json& node, IdScope& scope,
                                const std::string& where) {
    if (auto it = node.find("name"); it != node.end()) {
        if (!it->is_string()) Fail(where + ".name", "expected a text");
        o.SetName(it->get<std::string>());
    }
    if (auto it = node.find("active"); it != node.end()) {
        if (!it->is_boolean()) Fail(where + ".active", "expected true or false");
        o.SetActive(it->get<bool>());
    }
    if (auto it = node.find("layer"); it != node.end()) {
        if (!it->is_number_integer() || it->get<int>() < 0 || it->get<int>() > 31)
            Fail(where + ".layer", "expected a layer number 0..31");
        o.SetLayer(it->get<int>());
    }
    if (auto it = node.find("tag"); it != node.end()) {
        if (!it->is_string()) Fail(where + ".tag", "expected a text");
        o.SetTag(it->get<std::string>());
    }
    if (auto it = node.find("transform"); it != node.end()) {
        // The object already has its transform, so none is created. Its fields wait in the queue
        // like those of other components.
        reads_.push_back({o.GetTransform(), *it, &scope, where + ".transform"});
    }
}

// On a template node these components are added to the ones that came with the copy, they do not
// replace them.
void Builder::AddComponents(SceneObject& o, const json& node, IdScope& scope,
                            const std::string& where) {
    auto it = node.find("components");
    if (it == node.end()) return;
    if (!it->is_array()) Fail(where + ".components", "expected a list");
    for (size_t i = 0; i < it->size(); ++i) {
        const json& cj = (*it)[i];
        // Gives messages a path to the fault: the second component of a root named "Shop" is
        // "Shop.components[1]", with its type added in brackets once that is known.
        std::string cwhere = where + ".components[" + std::to_string(i) + "]";
        if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string())
            Fail(cwhere, "a component needs a \"type\"");
        const std::string type = cj["type"].get<std::string>();
        const ComponentType* ct = TypeRegistry::FindComponent(type);
        if (!ct) Fail(cwhere + ".type", "unknown component type '" + type + "'");
        Component* c = o.AddComponent(ct->create());
        Register(scope, cj, c, cwhere);
        ownComponents_.emplace_back(c, cwhere + "(" + type + ")");
        // The entry is queued whole, so the reader meets "type" and "id" next to the component's
        // fields.
        reads_.push_back({c, cj, &scope, cwhere + "(" + type + ")"});
    }
}

void Builder::AddChildren(SceneObject& o, const json& node, IdScope& scope,
                          const std::string& where, int depth) {
    auto it = node.find("children");
    if (it == node.end()) return;
    if (!it->is_array()) Fail(where + ".children", "expected a list");
    for (size_t i = 0; i < it->size(); ++i) {
        const json& child = (*it)[i];
        // This name serves error messages alone. A third child without a name appears as
        // "Shop/children[2]". The child may still be malformed here, hence the is_object test;
        // BuildNode refuses it afterwards.
        std::string name = child.is_object() && child.contains("name") && child["name"].is_string()
                               ? child["name"].get<std::string>()
                               : "children[" + std::to_string(i) + "]";
        // Children get the same scope as their parent, which makes ids unique across the file and
        // lets references cross branches.
        o.AdoptChild(BuildNode(child, scope, where + "/" + name, depth + 1));
    }
}

// Makes one object, empty or copied from a nested template, then applies the node's own id,
// fields, components and children to it, recursing through AddChildren. Reference fields are still
// unset when it returns.
std::unique_ptr<SceneObject> Builder::BuildNode(const json& node, IdScope& scope,
                                                const std::string& where, int depth) {
    static const std::set<std::string> known = {"name",     "id",        "active",     "layer",
                                                "tag",      "transform", "components", "children",
                                                "template", "overrides"};
    CheckDepth(depth, where);
    if (!node.is_object()) Fail(where, "expected a scene object");
    // A misspelt key is an error here, where it would otherwise be ignored without a word.
    for (auto it = node.begin(); it != node.end(); ++it)
        if (!known.count(it.key())) Fail(where + "." + it.key(), "no such field of a scene object");

    std::unique_ptr<SceneObject> obj;
    if (auto t = node.find("template"); t != node.end()) {
        if (!t->is_string()) Fail(where + ".template", "expected a template path");
        std::shared_ptr<Template> inner = resources_.LoadTemplate(t->get<std::string>());
        if (!inner) Fail(where + ".template", "missing template '" + t->get<std::string>() + "'");
        // The nested root takes this node's place, so it is not counted twice: a template of
        // height 4 at depth 3 reaches level 3 + 4 - 1 = 6. The test comes before the copy, which
        // recurses through all those levels.
        CheckDepth(depth + inner->Height() - 1, where + ".template");
        std::unordered_map<const Object*, Object*> map;
        obj = CloneDetached(*inner->Root(), &map);
        // The copy's ids, for the overrides of this node.
        auto innerScope = std::make_unique<IdScope>();
        // Ids() refers to the template's shared originals, and overrides must change this copy, so
        // each id is carried over to the copied object. map.at throws if an object with an id was
        // not copied.
        for (const auto& [id, ref] : inner->Ids())
            if (ref) (*innerScope)[id] = map.at(ref.Get());
        if (auto ov = node.find("overrides"); ov != node.end()) {
            if (!ov->is_object()) Fail(where + ".overrides", "expected an object");
            for (auto it = ov->begin(); it != ov->end(); ++it) {
                const std::string& key = it.key();
                // Splits at the first dot: "door.speed" is field "speed" of component "door". A
                // component whose id holds a dot therefore cannot be addressed.
                size_t dot = key.find('.');
                std::string owhere = where + ".overrides." + key;
                if (dot == std::string::npos || dot == 0 || dot + 1 == key.size())
                    Fail(owhere, "expected \"componentId.field\"");
                auto target = innerScope->find(key.substr(0, dot));
                // The id of a scene object fails this cast and is refused like an unknown one:
                // overrides reach components, while name, layer and the like of the nested root
                // are set on the node itself.
                auto* c = target == innerScope->end() ? nullptr
                                                      : dynamic_cast<Component*>(target->second);
                if (!c)
                    Fail(owhere,
                         "the template has no component with id '" + key.substr(0, dot) + "'");
                // The target lies in the nested copy, but the value was written in this file, so a
                // "#id" in it is looked up in this file's scope. The read is queued because that
                // id may not be registered yet.
                reads_.push_back({c, json{{key.substr(dot + 1), *it}}, &scope,
                                  where + ".overrides." + key.substr(0, dot)});
            }
        }
        scopes.push_back(std::move(innerScope));
    } else {
        if (node.contains("overrides"))
            Fail(where + ".overrides", "only a template node has overrides");
        obj = SceneObject::CreateDetached("SceneObject");
    }
    // For a template node this puts the copied root under the node's id. The ids inside the copy
    // stay out of this scope, so placing the same template twice causes no duplicates.
    Register(scope, node, obj.get(), where);
    ApplyObjectFields(*obj, node, scope, where);
    AddComponents(*obj, node, scope, where);
    AddChildren(*obj, node, scope, where, depth);
    return obj;
}

// Logs and carries on, unlike the faults that go through Fail: a template with an unset reference
// is still usable. It has to run after ApplyReads, as before that the references of new components
// have not been read.
void Builder::ReportMissingReferences() const {
    for (const auto& [c, where] : ownComponents_) {
        const auto& required = TypeRegistry::RequiredReferences(c->TypeName());
        if (required.empty()) continue;
        MissingReferences check(required);
        c->Reflect(check);
        for (const std::string& field : check.missing)
            Log::Error(file_ + ": " + where + "." + field + ": required reference is not set");
    }
}

void Builder::ApplyReads() {
    // Reads run in the order they were queued, so a node's overrides come before its own transform
    // and components. Each read gets its own resolver, which ties a pinned template to the
    // component that refers to it.
    for (PendingRead& r : reads_) {
        TemplateResolver resolver(*r.scope, resources_, r.component);
        JsonReader reader(r.fields, file_, r.where, resolver);
        reader.ReadInto(*r.component);
    }
}

// --- Cloning -----------------------------------------------------------------------------------

void CopyTree(const SceneObject& src, SceneObject& dst,
              std::unordered_map<const Object*, Object*>& map,
              std::vector<std::pair<const Component*, Component*>>& pairs) {
    dst.SetName(src.GetName());
    dst.SetActive(src.ActiveSelf());
    dst.SetLayer(src.Layer());
    dst.SetTag(src.Tag());
    map[&src] = &dst;
    map[src.GetTransform()] = dst.GetTransform();
    // The new object comes with a transform, so the two are paired here and the loop below skips
    // it; adding a copy would give the object a second one.
    pairs.emplace_back(src.GetTransform(), dst.GetTransform());
    for (const auto& c : src.Components()) {
        if (c.get() == src.GetTransform()) continue;
        const ComponentType* ct = TypeRegistry::FindComponent(c->TypeName());
        // Without a registered type there is no way to create the copy, so the component is left
        // out and the rest goes on. It gets no entry in the map, so looking it up there finds
        // nothing.
        if (!ct) {
            const Component& unknown = *c;
            Log::Error("Cannot copy a component of unregistered class " +
                       std::string(typeid(unknown).name()) + " on '" + src.GetName() + "'");
            continue;
        }
        Component* copy = dst.AddComponent(ct->create());
        map[c.get()] = copy;
        pairs.emplace_back(c.get(), copy);
    }
    for (const auto& child : src.Children()) {
        std::unique_ptr<SceneObject> cc = SceneObject::CreateDetached(child->GetName());
        // Keeps the child within reach after its ownership has moved into dst.
        SceneObject* raw = cc.get();
        dst.AdoptChild(std::move(cc));
        CopyTree(*child, *raw, map, pairs);
    }
}

// Where the direct copy cannot follow a class, its fields travel as JSON with references as
// indices into these tables.
class CloneResolver : public RefResolver {
public:
    CloneResolver(const std::vector<Object*>& objects,
                  const std::vector<std::shared_ptr<Asset>>& assets,
                  const std::unordered_map<const Object*, Object*>& map)
        : objects_(objects), assets_(assets), map_(map) {}
    Object* ResolveObject(const json& token, std::string& error) override {
        if (!token.is_object() || !token.contains("$o")) {
            error = "not a copied reference";
            return nullptr;
        }
        Object* o = objects_.at(token["$o"].get<size_t>());
        auto it = map_.find(o);
        // A hit means that the object belongs to the copied tree. A miss means it lies outside,
        // and the original pointer is kept.
        return it == map_.end() ? o : it->second;
    }
    // The type is not checked: the asset comes out of the same field of the source component, so
    // it already fits.
    std::shared_ptr<Asset> ResolveAsset(const json& token, std::type_index,
                                        std::string& error) override {
        if (!token.is_object() || !token.contains("$a")) {
            error = "not a copied asset";
            return nullptr;
        }
        return assets_.at(token["$a"].get<size_t>());
    }

private:
    const std::vector<Object*>& objects_;
    const std::vector<std::shared_ptr<Asset>>& assets_;
    const std::unordered_map<const Object*, Object*>& map_;
};

void CopyFields(const Component& src, Component& dst,
                const std::unordered_map<const Object*, Object*>& map) {
    // The direct copy is tried first, and the JSON route below handles the classes it declines.
    if (CopyReflectedFields(src, dst, map)) return;
    std::vector<Object*> objects;
    std::vector<std::shared_ptr<Asset>> assets;
    JsonWriter writer(
        [&](Object* o) -> json {
            if (!o) return nullptr;
            objects.push_back(o);
            // The token is the position in the table: the third reference written becomes {"$o":
            // 2}. An object met twice takes two entries, which resolve alike. Null takes none and
            // is written as JSON null.
            return json{{"$o", objects.size() - 1}};
        },
        [&](const std::shared_ptr<Asset>& a) -> json {
            if (!a) return nullptr;
            assets.push_back(a);
            return json{{"$a", assets.size() - 1}};
        });
    // Reflect is not const because the same method also fills fields when given a reader. Here the
    // visitor is a writer, which takes the values out.
    const_cast<Component&>(src).Reflect(writer);
    CloneResolver resolver(objects, assets, map);
    JsonReader reader(writer.Result(), "(copy)", std::string(src.TypeName()), resolver);
    dst.Reflect(reader);
}

}  // namespace

// The root is depth 1 and its name starts the path in error messages. The order is fixed: create
// the tree, fill the fields, check the required references.
std::shared_ptr<Template> Template::Build(const json& root, const std::string& file,
                                          Resources& resources) {
    Builder b(file, resources);
    std::string rootName = root.is_object() && root.contains("name") && root["name"].is_string()
                               ? root["name"].get<std::string>()
                               : "root";
    auto t = std::make_shared<Template>();
    t->root_ = b.BuildNode(root, b.RootScope(), rootName, 1);
    b.ApplyReads();
    b.ReportMissingReferences();
    t->height_ = b.Height();
    // Just this file's scope is published, so FindById and the overrides of an outer file cannot
    // see ids that belong to templates nested in this one.
    for (const auto& [id, o] : b.RootScope()) t->ids_[id] = Ref<Object>(o);
    t->SetName(t->root_->GetName());
    return t;
}

Object* Template::FindById(const std::string& id) const {
    auto it = ids_.find(id);
    return it == ids_.end() ? nullptr : it->second.Get();
}

// The map is filled even when the caller passes none, since CopyFields needs it. A caller's map
// should start empty, as the entries are added to whatever it holds.
std::unique_ptr<SceneObject> CloneDetached(const SceneObject& original,
                                           std::unordered_map<const Object*, Object*>* mapOut) {
    std::unordered_map<const Object*, Object*> local;
    auto& map = mapOut ? *mapOut : local;
    std::vector<std::pair<const Component*, Component*>> pairs;
    std::unique_ptr<SceneObject> copy = SceneObject::CreateDetached(original.GetName());
    CopyTree(original, *copy, map, pairs);
    // Starts after the whole tree has been paired, so a reference to a later sibling or child
    // already has its copy in the map.
    for (auto& [src, dst] : pairs) {
        CopyFields(*src, *dst, map);
        dst->CopyExtraFrom(*src);
        // References to objects outside the tree still point into the pinned templates, so the
        // copy takes its own pins and does not depend on the source staying alive.
        for (const auto& a : src->PinnedAssets()) dst->PinAsset(a);
    }
    return copy;
}

namespace template_detail {

// Copies the whole object even when the original is one of its components, and returns the
// counterpart of exactly what was passed in. Gives null without a runtime, for a null original, or
// for a component left out of the copy. A caller that passes a position must pass a rotation too.
Object* InstantiateMatching(const Object* original, Transform* parent, bool worldPositionStays,
                            const Vector3* position, const Quaternion* rotation) {
    Runtime* rt = Runtime::Current();
    if (!original || !rt) return nullptr;
    const SceneObject* src = dynamic_cast<const SceneObject*>(original);
    if (!src)
        if (auto* c = dynamic_cast<const Component*>(original)) src = c->GetSceneObject();
    if (!src) return nullptr;

    std::unordered_map<const Object*, Object*> map;
    std::unique_ptr<SceneObject> copy = CloneDetached(*src, &map);
    copy->SetName(src->GetName() + "(Clone)");
    Transform* t = copy->GetTransform();
    if (position) {
        // The position and rotation given are in world space, while the transform stores local
        // ones. Under an unrotated, unscaled parent at (10, 0, 0), a position of (12, 0, 0)
        // becomes the local (2, 0, 0).
        t->SetLocalPosition(parent ? parent->InverseTransformPoint(*position) : *position);
        t->SetLocalRotation(parent ? glm::inverse(parent->Rotation()) * *rotation : *rotation);
    } else if (parent && worldPositionStays) {
        // Keeps the original's place and rotation in the world under the new parent; scale is not
        // adjusted. Without worldPositionStays the copied local values stand, so the copy sits
        // relative to its parent as the original does to its own.
        t->SetLocalPosition(parent->InverseTransformPoint(src->GetTransform()->Position()));
        t->SetLocalRotation(glm::inverse(parent->Rotation()) * src->GetTransform()->Rotation());
    }
    // The transform is settled before this, so the scene receives the object already in its final
    // place.
    rt->GetScene().Adopt(std::move(copy), parent);
    auto it = map.find(original);
    return it == map.end() ? nullptr : it->second;
}

}  // namespace template_detail

SceneObject* Instantiate(const SceneObject* original, Transform* parent, bool worldPositionStays) {
    // The cast holds because the map pairs a scene object with a scene object.
    return static_cast<SceneObject*>(template_detail::InstantiateMatching(
        original, parent, worldPositionStays, nullptr, nullptr));
}

SceneObject* Instantiate(const SceneObject* original, const Vector3& position,
                         const Quaternion& rotation, Transform* parent) {
    return static_cast<SceneObject*>(
        template_detail::InstantiateMatching(original, parent, false, &position, &rotation));
}

}  // namespace engine
