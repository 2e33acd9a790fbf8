/*
 * Edits a level's JSON document in place. An object is addressed by its path of child indices from
 * the root, the root being the empty path, and a bad address or argument is mostly answered with
 * std::invalid_argument. References between objects are strings of the form "#id", so operations
 * that copy nodes give them fresh ids and rewrite their references, and those that remove nodes or
 * components clear the references to them. Adding, copying and moving change child indices, so
 * these functions return the path of the node they placed, and PathAfterDelete corrects a path
 * after a removal.
 */
#include "tools/editor/DocumentOps.h"

#include <cctype>
#include <functional>
#include <set>
#include <stdexcept>
#include <unordered_map>

#include "engine/core/Reflection.h"
#include "tools/editor/LiveLevel.h"

namespace editor {

namespace {

// The result points into the tree. Inserting or erasing in an array on the way to it can leave it
// dangling, so callers look nodes up again after such a change.
Json& NodeOrThrow(Json& root, const NodePath& path) {
    Json* n = NodeAt(root, path);
    if (!n || !n->is_object()) throw std::invalid_argument("no such object in the level");
    return *n;
}

Json Vec3(const engine::Vector3& v) {
    return Json::array({FloatToJson(v.x), FloatToJson(v.y), FloatToJson(v.z)});
}

// Calls fn on every scene-object node of the subtree, the node first.
void EachNode(Json& node, const std::function<void(Json&)>& fn) {
    fn(node);
    if (auto it = node.find("children"); it != node.end() && it->is_array())
        for (Json& c : *it) EachNode(c, fn);
}

// Every "id" of the subtree: of its nodes and of their components.
void CollectIds(Json& node, std::set<std::string>& out) {
    EachNode(node, [&](Json& n) {
        if (auto id = n.find("id"); id != n.end() && id->is_string())
            out.insert(id->get<std::string>());
        if (auto cs = n.find("components"); cs != n.end() && cs->is_array())
            for (Json& c : *cs)
                if (auto id = c.find("id"); id != c.end() && id->is_string())
                    out.insert(id->get<std::string>());
    });
}

// Every place a reference can be written in a node: its components' fields and its overrides.
void EachFieldValue(Json& node, const std::function<void(Json&)>& fn) {
    // Hands over each field's top value only; a callback that cares about nested lists and objects
    // has to descend itself. "type" and "id" are left out because they are not references.
    EachNode(node, [&](Json& n) {
        if (auto cs = n.find("components"); cs != n.end() && cs->is_array())
            for (Json& c : *cs)
                for (auto it = c.begin(); it != c.end(); ++it)
                    if (it.key() != "type" && it.key() != "id") fn(*it);
        if (auto ov = n.find("overrides"); ov != n.end() && ov->is_object())
            for (auto& [k, v] : ov->items()) fn(v);
    });
}

bool IsRefTo(const Json& v, const std::set<std::string>& ids) {
    // With "door" among the ids, "#door" matches; "door" without the mark and a lone "#" do not.
    return v.is_string() && v.get<std::string>().size() > 1 && v.get<std::string>()[0] == '#' &&
           ids.count(v.get<std::string>().substr(1));
}

// Drops references to `ids` from a value: list items go, other places become none.
void DropRefs(Json& v, const std::set<std::string>& ids) {
    // Looks only inside `v`: whether `v` itself is a reference is for the caller to test first.
    // With the id "a", the list ["#a", 5, "#b"] becomes [5, "#b"], while the object {"target":
    // "#a"} keeps its key with null.
    if (v.is_array()) {
        Json kept = Json::array();
        for (Json& e : v) {
            if (IsRefTo(e, ids)) continue;
            DropRefs(e, ids);
            kept.push_back(std::move(e));
        }
        v = std::move(kept);
    } else if (v.is_object()) {
        for (auto& [k, e] : v.items()) {
            if (IsRefTo(e, ids))
                e = nullptr;
            else
                DropRefs(e, ids);
        }
    }
}

// No field of the document names `ids` any more.
bool MentionsRef(const Json& v, const std::set<std::string>& ids) {
    // True as soon as the value itself, or anything nested in it at any depth, is a reference to
    // one of the ids.
    if (IsRefTo(v, ids)) return true;
    if (v.is_array() || v.is_object())
        for (const auto& e : v)
            if (MentionsRef(e, ids)) return true;
    return false;
}

void DropRefsEverywhere(Json& root, const std::set<std::string>& ids) {
    if (ids.empty()) return;
    // A field that is itself a reference becomes null here, since DropRefs handles only what lies
    // inside a value.
    EachFieldValue(root, [&](Json& v) {
        if (IsRefTo(v, ids))
            v = nullptr;
        else
            DropRefs(v, ids);
    });
}

void RenameRefs(Json& v, const std::unordered_map<std::string, std::string>& renamed) {
    if (v.is_string()) {
        const std::string s = v.get<std::string>();
        // Each string is looked up once, so chained renames do not run on: with a to a2 and a2 to
        // a3, "#a" ends as "#a2". References to ids outside the map stay as they are.
        if (s.size() > 1 && s[0] == '#')
            if (auto it = renamed.find(s.substr(1)); it != renamed.end()) v = "#" + it->second;
    } else if (v.is_array() || v.is_object()) {
        for (auto& [k, e] : v.items()) RenameRefs(e, renamed);
    }
}

std::string Unique(const std::string& base, const std::function<bool(const std::string&)>& taken) {
    // The base itself counts as the first, so the numbers start at 2: "door", "door2", "door3".
    if (!taken(base)) return base;
    for (int n = 2;; ++n)
        if (std::string s = base + std::to_string(n); !taken(s)) return s;
}

std::string IdFromName(const std::string& name) {
    std::string id;
    // Keeps letters and digits and lowers only the first one kept: "Big Door 1" gives "bigDoor1".
    // A name with neither gives "object".
    for (char c : name)
        if (std::isalnum(static_cast<unsigned char>(c)))
            id += id.empty() ? static_cast<char>(std::tolower(c)) : c;
    return id.empty() ? "object" : id;
}

Json& ChildrenOf(Json& node) {
    // Makes the list when it is absent and replaces a value that is not an array, so the caller
    // can insert straight away.
    if (!node.contains("children") || !node["children"].is_array())
        node["children"] = Json::array();
    return node["children"];
}

std::string UniqueChildName(Json& parent, const std::string& name) {
    std::set<std::string> names;
    for (Json& c : ChildrenOf(parent))
        if (c.contains("name") && c["name"].is_string()) names.insert(c["name"].get<std::string>());
    if (!names.count(name)) return name;
    // A name that ends in a number keeps it whole: copies of "Patroller2" are "Patroller2 (1)",
    // and a copy of that is "Patroller2 (2)", never "Patroller22".
    std::string base = name;
    // Strips an existing " (n)" ending so that copies of copies do not pile up suffixes. It counts
    // only when there is at least one digit and nothing else between the brackets: "Crate (2)"
    // becomes "Crate", but "Crate (old)" and "Crate ()" stay whole.
    if (base.size() > 4 && base.back() == ')') {
        const size_t open = base.rfind(" (");
        if (open != std::string::npos &&
            base.find_first_not_of("0123456789", open + 2) == base.size() - 1 &&
            open + 3 < base.size())
            base = base.substr(0, open);
    }
    // A numbered base starts at 1, because "Patroller2 (1)" is its first copy; others start at 2,
    // with the original as the first. So "Crate" gives "Crate2", and "Crate (2)" gives "Crate (3)"
    // when "Crate (2)" is taken.
    const bool numbered = std::isdigit(static_cast<unsigned char>(base.back())) != 0;
    for (int n = numbered ? 1 : 2;; ++n) {
        const std::string s = numbered || base != name ? base + " (" + std::to_string(n) + ")"
                                                       : base + std::to_string(n);
        if (!names.count(s)) return s;
    }
}

// Sets the leaf at the end of `path` inside `container[first]`, or writes `whole` there when
// the document has no value on the way.
void SetInside(Json& container, const FieldPath& path, const Json& token, const Json& whole) {
    const std::string& first = std::get<std::string>(path.front());
    if (path.size() == 1) {
        container[first] = token;
        return;
    }
    // Tested with contains first, because the non-const operator[] would add a null entry for a
    // missing key.
    Json* cur = container.contains(first) ? &container[first] : nullptr;
    // Stops one step before the leaf, with `cur` at the value that holds it, or null when a step
    // does not exist. For waypoints, 2, "x" it ends at item 2 of the list, and a list of two items
    // gives null.
    for (size_t i = 1; cur && i + 1 < path.size(); ++i) {
        if (const auto* idx = std::get_if<size_t>(&path[i]))
            cur = cur->is_array() && *idx < cur->size() ? &(*cur)[*idx] : nullptr;
        else
            cur = cur->is_object() && cur->contains(std::get<std::string>(path[i]))
                      ? &(*cur)[std::get<std::string>(path[i])]
                      : nullptr;
    }
    if (cur) {
        const FieldStep& last = path.back();
        // An index must already exist, as lists are not extended here; a key may be new to its
        // object. Whatever fits neither case falls through to writing the whole field.
        if (const auto* idx = std::get_if<size_t>(&last);
            idx && cur->is_array() && *idx < cur->size()) {
            (*cur)[*idx] = token;
            return;
        }
        if (const auto* key = std::get_if<std::string>(&last); key && cur->is_object()) {
            (*cur)[*key] = token;
            return;
        }
    }
    container[first] = whole;
}

}  // namespace

void WriteField(Json& root, const ComponentPlace& place, const FieldPath& path, const Json& token,
                const Json& whole) {
    // `token` is the new value of the leaf and `whole` the complete field with that change in it.
    // Which one is written depends on how much of the field the document already spells out.
    if (path.empty() || !std::holds_alternative<std::string>(path.front()))
        throw std::invalid_argument("a field path starts with a field name");
    Json& node = NodeOrThrow(root, place.node);
    if (place.isTransform) {
        if (!node.contains("transform") || !node["transform"].is_object())
            node["transform"] = Json::object();
        SetInside(node["transform"], path, token, whole);
    } else if (place.ownIndex >= 0) {
        Json& comps = node["components"];
        if (!comps.is_array() || place.ownIndex >= static_cast<int>(comps.size()))
            throw std::invalid_argument("the object has no such component");
        SetInside(comps[static_cast<size_t>(place.ownIndex)], path, token, whole);
    } else if (!place.overrideId.empty()) {
        if (!node.contains("overrides") || !node["overrides"].is_object())
            node["overrides"] = Json::object();
        // The override key is one flat string: field "speed" of the part with id "door" is stored
        // under "door.speed", and the dot does not open a nested object.
        const std::string key = place.overrideId + "." + std::get<std::string>(path.front());
        Json& overrides = node["overrides"];
        // Overrides hold whole fields: a nested change rewrites the field entire unless an
        // override of it is already there to change in place.
        FieldPath inner = path;
        // Only the first step is swapped for the flat key; the steps below it stay valid, because
        // an override holds the same value as the field.
        inner.front() = key;
        if (path.size() == 1 || overrides.contains(key))
            SetInside(overrides, inner, token, whole);
        else
            overrides[key] = whole;
    } else {
        throw std::invalid_argument("this part of a template copy has no id to override it by");
    }
}

void Rename(Json& root, const NodePath& node, const std::string& name) {
    // References go by id, so a rename has nothing else to update. Siblings are not checked here,
    // unlike when a node is added or copied.
    if (name.empty()) throw std::invalid_argument("a name cannot be empty");
    NodeOrThrow(root, node)["name"] = name;
}

void SetActive(Json& root, const NodePath& node, bool active) {
    Json& n = NodeOrThrow(root, node);
    // On is the default: switching an object off and on again leaves its node as it was.
    if (active)
        n.erase("active");
    else
        n["active"] = false;
}

void SetTransform(Json& root, const NodePath& node, const engine::Vector3& position,
                  const std::optional<engine::Vector3>& euler) {
    Json& n = NodeOrThrow(root, node);
    // Only position, and rotation when one is given, are written; other entries of the transform
    // keep their values.
    if (!n.contains("transform") || !n["transform"].is_object()) n["transform"] = Json::object();
    n["transform"]["position"] = Vec3(position);
    if (euler) n["transform"]["rotation"] = Vec3(*euler);
}

namespace {

// Gives the subtree's ids fresh names where the document uses them already, and points the
// subtree's references to its own renamed ids. References to ids the document does not have
// (a copy from another level) become none.
void FreshIds(Json& root, Json& copy) {
    // `all` starts with the document's ids and also takes each fresh one, so two ids of the copy
    // cannot end up with the same name. With "door" and "door2" in both, "door" becomes "door3"
    // and "door2" becomes "door22".
    std::set<std::string> all, inCopy;
    CollectIds(root, all);
    CollectIds(copy, inCopy);
    std::unordered_map<std::string, std::string> renamed;
    for (const std::string& id : inCopy) {
        const std::string fresh =
            Unique(id, [&](const std::string& s) { return all.count(s) > 0; });
        all.insert(fresh);
        // Ids that were free are entered too, mapped to themselves, so the lookups below find an
        // entry for every id of the copy.
        renamed[id] = fresh;
    }
    EachNode(copy, [&](Json& n) {
        if (n.contains("id") && n["id"].is_string()) n["id"] = renamed[n["id"].get<std::string>()];
        if (n.contains("components") && n["components"].is_array())
            for (Json& c : n["components"])
                if (c.contains("id") && c["id"].is_string())
                    c["id"] = renamed[c["id"].get<std::string>()];
    });
    // Collects the references that lead neither into the document nor into the copy. One from the
    // copy to another object of the document is in `all`, so it keeps pointing at that object.
    std::set<std::string> missing;
    std::function<void(const Json&)> refs = [&](const Json& v) {
        if (v.is_string()) {
            const std::string s = v.get<std::string>();
            if (s.size() > 1 && s[0] == '#' && !all.count(s.substr(1)) &&
                !renamed.count(s.substr(1)))
                missing.insert(s.substr(1));
        } else if (v.is_array() || v.is_object()) {
            for (const auto& e : v) refs(e);
        }
    };
    EachFieldValue(copy, [&](Json& v) { refs(v); });
    EachFieldValue(copy, [&](Json& v) {
        RenameRefs(v, renamed);
        if (IsRefTo(v, missing))
            v = nullptr;
        else
            DropRefs(v, missing);
    });
}

}  // namespace

NodePath Duplicate(Json& root, const NodePath& node) {
    if (node.empty()) throw std::invalid_argument("the level's root cannot be duplicated");
    // A copy by value, so the insertion further down cannot disturb it. Its ids are all in the
    // document already, so FreshIds renames every one of them.
    Json copy = NodeOrThrow(root, node);
    FreshIds(root, copy);
    NodePath parentPath(node.begin(), node.end() - 1);
    Json& parent = NodeOrThrow(root, parentPath);
    if (copy.contains("name") && copy["name"].is_string())
        copy["name"] = UniqueChildName(parent, copy["name"].get<std::string>());
    Json& kids = ChildrenOf(parent);
    // Goes in right after the original. Later siblings move up by one, so paths to them or into
    // them that were taken before are out of date.
    kids.insert(kids.begin() + node.back() + 1, std::move(copy));
    NodePath out = node;
    ++out.back();
    return out;
}

NodePath Paste(Json& root, const NodePath& parent, Json node) {
    if (!node.is_object()) throw std::invalid_argument("only objects can be pasted");
    // Until the list of children is touched, only the caller's copy changes, so a bad parent path
    // throws with the document as it was.
    FreshIds(root, node);
    Json& p = NodeOrThrow(root, parent);
    if (node.contains("name") && node["name"].is_string())
        node["name"] = UniqueChildName(p, node["name"].get<std::string>());
    Json& kids = ChildrenOf(p);
    kids.push_back(std::move(node));
    NodePath out = parent;
    out.push_back(static_cast<int>(kids.size()) - 1);
    return out;
}

void Delete(Json& root, const NodePath& node) {
    if (node.empty()) throw std::invalid_argument("the level's root cannot be deleted");
    std::set<std::string> ids;
    // The ids have to be gathered while the subtree is still there; the references are cleared
    // after the erase, which spares a walk through the deleted part.
    CollectIds(NodeOrThrow(root, node), ids);
    NodePath parentPath(node.begin(), node.end() - 1);
    Json& kids = ChildrenOf(NodeOrThrow(root, parentPath));
    kids.erase(kids.begin() + node.back());
    DropRefsEverywhere(root, ids);
}

NodePath Reparent(Json& root, const NodePath& node, const NodePath& parent, int index) {
    if (node.empty()) throw std::invalid_argument("the level's root cannot be moved");
    // The new parent's path starting with the node's own path means that it is the node itself or
    // lies below it.
    if (parent.size() >= node.size() && std::equal(node.begin(), node.end(), parent.begin()))
        throw std::invalid_argument("an object cannot go under itself");
    // Looked up only for the check: a bad target must throw before the node is taken out of its
    // old place.
    NodeOrThrow(root, parent);
    Json moved = NodeOrThrow(root, node);
    NodePath oldParent(node.begin(), node.end() - 1);
    Json& oldKids = ChildrenOf(NodeOrThrow(root, oldParent));
    oldKids.erase(oldKids.begin() + node.back());
    if (oldKids.empty()) NodeOrThrow(root, oldParent).erase("children");
    // The new parent's path shifts when it came after the node under the same parent.
    NodePath target = parent;
    // The removal has moved later siblings down by one. Moving the node at [0] under the one at
    // [2] leaves the target at [1], and a target deeper below that sibling shifts at the same
    // step.
    if (target.size() > oldParent.size() &&
        std::equal(oldParent.begin(), oldParent.end(), target.begin()) &&
        target[oldParent.size()] > node.back())
        --target[oldParent.size()];
    // `index` counts positions as they were before the removal: moving child 1 to index 3 of the
    // same parent inserts at 2.
    if (target == oldParent && index > node.back()) --index;
    Json& kids = ChildrenOf(NodeOrThrow(root, target));
    // A negative index, or one past the end, means last.
    const int at =
        index < 0 || index > static_cast<int>(kids.size()) ? static_cast<int>(kids.size()) : index;
    kids.insert(kids.begin() + at, std::move(moved));
    target.push_back(at);
    return target;
}

NodePath AddTemplate(Json& root, const NodePath& parent, const std::string& templatePath,
                     const engine::Vector3& position, float yawDegrees) {
    Json& p = NodeOrThrow(root, parent);
    // The name comes from the last part of the path: "Props/Crate" gives "Crate", or "Crate2" when
    // the parent has a child of that name.
    const size_t slash = templatePath.rfind('/');
    const std::string base =
        slash == std::string::npos ? templatePath : templatePath.substr(slash + 1);
    Json node = Json::object();
    node["template"] = templatePath;
    node["name"] = UniqueChildName(p, base);
    // Only a turn about the y axis is written; the other two angles start at 0.
    node["transform"] = {{"position", Vec3(position)}, {"rotation", Vec3({0, yawDegrees, 0})}};
    Json& kids = ChildrenOf(p);
    kids.push_back(std::move(node));
    NodePath out = parent;
    out.push_back(static_cast<int>(kids.size()) - 1);
    return out;
}

int AddComponent(Json& root, const NodePath& node, const std::string& type) {
    // Checked against the registry, so a misspelt class name does not reach the document.
    if (!engine::TypeRegistry::FindComponent(type))
        throw std::invalid_argument("no component class '" + type + "'");
    if (type == "Transform") throw std::invalid_argument("every object has its transform already");
    Json& n = NodeOrThrow(root, node);
    if (!n.contains("components") || !n["components"].is_array()) n["components"] = Json::array();
    // Only the type is written. The component has no id until EnsureId gives it one.
    n["components"].push_back({{"type", type}});
    return static_cast<int>(n["components"].size()) - 1;
}

void RemoveComponent(Json& root, const NodePath& node, int index) {
    Json& n = NodeOrThrow(root, node);
    if (!n.contains("components") || index < 0 || index >= static_cast<int>(n["components"].size()))
        throw std::invalid_argument("the object has no such component");
    Json& c = n["components"][static_cast<size_t>(index)];
    std::set<std::string> ids;
    // Taken before the erase, after which `c` no longer refers to this component.
    if (c.contains("id") && c["id"].is_string()) ids.insert(c["id"].get<std::string>());
    n["components"].erase(static_cast<size_t>(index));
    // An empty list is dropped, so the node looks the same as one that has no components.
    if (n["components"].empty()) n.erase("components");
    DropRefsEverywhere(root, ids);
}

NodePath AddChild(Json& root, const NodePath& parent, const std::string& name) {
    Json& p = NodeOrThrow(root, parent);
    Json node = Json::object();
    node["name"] = UniqueChildName(p, name.empty() ? "Object" : name);
    Json& kids = ChildrenOf(p);
    kids.push_back(std::move(node));
    NodePath out = parent;
    out.push_back(static_cast<int>(kids.size()) - 1);
    return out;
}

std::string EnsureId(Json& root, const NodePath& node, int component) {
    // Gives the id that a reference to this target needs, without the leading "#". A negative
    // `component` means the object itself, otherwise it is an index into its components.
    Json& n = NodeOrThrow(root, node);
    Json* target = &n;
    std::string base = n.contains("name") && n["name"].is_string()
                           ? IdFromName(n["name"].get<std::string>())
                           : "object";
    if (component >= 0) {
        if (!n.contains("components") || component >= static_cast<int>(n["components"].size()))
            throw std::invalid_argument("the object has no such component");
        target = &n["components"][static_cast<size_t>(component)];
        // For a component the type is appended to the object's part: a Mover on "Big Door" is
        // offered "bigDoorMover".
        if ((*target).contains("type") && (*target)["type"].is_string())
            base += (*target)["type"].get<std::string>();
    }
    // An existing id is returned unchanged, since references elsewhere may already use it;
    // repeated calls therefore give the same answer.
    if (target->contains("id") && (*target)["id"].is_string())
        return (*target)["id"].get<std::string>();
    std::set<std::string> all;
    CollectIds(root, all);
    const std::string id = Unique(base, [&](const std::string& s) { return all.count(s) > 0; });
    (*target)["id"] = id;
    return id;
}

std::set<std::string> IdsOf(const Json& root, const NodePath& node, int component) {
    std::set<std::string> ids;
    const Json* found = NodeAt(root, node);
    if (!found || !found->is_object()) throw std::invalid_argument("no such object in the level");
    // CollectIds takes a mutable node and `root` is const here, hence the copy.
    Json n = *found;
    // For an object this is the same set that Delete clears references to, descendants and their
    // components included. For a component it is that one id, and the set is empty when the
    // component has none or the index is past the end.
    if (component < 0) {
        CollectIds(n, ids);
    } else if (n.contains("components") && component < static_cast<int>(n["components"].size())) {
        const Json& c = n["components"][static_cast<size_t>(component)];
        if (c.contains("id") && c["id"].is_string()) ids.insert(c["id"].get<std::string>());
    }
    return ids;
}

std::vector<Reference> ReferencesTo(const Json& root, const std::set<std::string>& ids) {
    std::vector<Reference> out;
    if (ids.empty()) return out;
    // Each field is listed once, however many matching references it holds, with the path of its
    // object and a label such as "Gate: Mover.target" or "Gate: override door.speed". Fields
    // inside the referenced subtree are listed as well.
    std::function<void(const Json&, const NodePath&)> walk = [&](const Json& n,
                                                                 const NodePath& path) {
        const std::string name = n.contains("name") && n["name"].is_string()
                                     ? n["name"].get<std::string>()
                                     : std::string("(unnamed)");
        if (auto cs = n.find("components"); cs != n.end() && cs->is_array())
            for (const Json& c : *cs)
                for (auto it = c.begin(); it != c.end(); ++it)
                    if (it.key() != "type" && it.key() != "id" && MentionsRef(*it, ids))
                        out.push_back({path, name + ": " + c.value("type", "?") + "." + it.key()});
        if (auto ov = n.find("overrides"); ov != n.end() && ov->is_object())
            for (const auto& [k, v] : ov->items())
                if (MentionsRef(v, ids)) out.push_back({path, name + ": override " + k});
        if (auto kids = n.find("children"); kids != n.end() && kids->is_array())
            for (size_t i = 0; i < kids->size(); ++i) {
                NodePath child = path;
                child.push_back(static_cast<int>(i));
                walk((*kids)[i], child);
            }
    };
    walk(root, {});
    return out;
}

std::optional<NodePath> PathAfterDelete(NodePath path, const NodePath& deleted) {
    if (deleted.empty()) return std::nullopt;
    const size_t depth = deleted.size() - 1;
    // Paths that are too short, or that branch off before the deleted node's parent, are not
    // affected.
    if (path.size() <= depth || !std::equal(deleted.begin(), deleted.end() - 1, path.begin()))
        return path;
    if (path[depth] == deleted.back()) return std::nullopt;
    // With [1, 2] deleted, [1, 4, 0] becomes [1, 3, 0], [1, 2, 5] has gone with its parent, and
    // [1, 1] stays.
    if (path[depth] > deleted.back()) --path[depth];
    return path;
}

std::optional<NodePath> FindByName(const Json& root, const std::string& name) {
    std::function<std::optional<NodePath>(const Json&, NodePath)> walk =
        [&](const Json& n, NodePath path) -> std::optional<NodePath> {
        // A node is tested before its children and a whole subtree before the next sibling, so of
        // several objects with the same name the first in document order is found. A match on the
        // root gives an empty path, which is different from no result.
        if (n.contains("name") && n["name"] == name) return path;
        if (auto it = n.find("children"); it != n.end() && it->is_array())
            for (size_t i = 0; i < it->size(); ++i) {
                NodePath p = path;
                p.push_back(static_cast<int>(i));
                if (auto found = walk((*it)[i], p)) return found;
            }
        return std::nullopt;
    };
    return walk(root, {});
}

}  // namespace editor
