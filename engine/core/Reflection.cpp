/*
 * Keeps the tables that turn names in data into enum values, factories and required-field lists,
 * and C++ types back into registered names. Static registrars fill them through the Add methods,
 * and the Find and NameOf lookups read the same shared registry.
 */
#include "engine/core/Reflection.h"

#include <map>
#include <unordered_map>

#include "engine/core/Asset.h"

namespace engine {

// When two members share a value, the one listed first gives the name.
const char* EnumInfo::NameOf(int value) const {
    for (const auto& [name, v] : members)
        if (v == value) return name.c_str();
    return nullptr;
}

// `out` is left untouched when the name is unknown.
bool EnumInfo::ValueOf(std::string_view name, int& out) const {
    for (const auto& [n, v] : members)
        if (n == name) {
            out = v;
            return true;
        }
    return false;
}

namespace {
struct Registry {
    std::map<std::string, ComponentType, std::less<>> components;
    std::map<std::string, AssetType, std::less<>> assets;
    std::unordered_map<std::type_index, std::string> names;
    std::map<std::string, std::vector<std::string>, std::less<>> required;
};
// Built on first use, so it is ready whichever .cpp file's registrars run first.
Registry& Reg() {
    static Registry r;
    return r;
}
}  // namespace

void TypeRegistry::AddComponent(ComponentType t) {
    // Recorded before the next line moves `t` away. Registering a name again replaces its factory.
    Reg().names[t.type] = t.name;
    Reg().components.insert_or_assign(t.name, std::move(t));
}

void TypeRegistry::AddAsset(AssetType t) {
    Reg().names[t.type] = t.name;
    Reg().assets.insert_or_assign(t.name, std::move(t));
}

const ComponentType* TypeRegistry::FindComponent(std::string_view name) {
    auto it = Reg().components.find(name);
    return it == Reg().components.end() ? nullptr : &it->second;
}

const AssetType* TypeRegistry::FindAsset(std::string_view name) {
    auto it = Reg().assets.find(name);
    return it == Reg().assets.end() ? nullptr : &it->second;
}

std::vector<std::string> TypeRegistry::ComponentNames() {
    std::vector<std::string> out;
    for (const auto& [name, type] : Reg().components) out.push_back(name);
    return out;
}

void TypeRegistry::AddRequiredReferences(std::string_view component,
                                         std::vector<std::string> fields) {
    Reg().required.insert_or_assign(std::string(component), std::move(fields));
}

const std::vector<std::string>& TypeRegistry::RequiredReferences(std::string_view component) {
    // Static, so that a reference can be returned for a component with no entry.
    static const std::vector<std::string> none;
    auto it = Reg().required.find(component);
    return it == Reg().required.end() ? none : it->second;
}

// The view points into the registry's own string, so registering the same type again can
// invalidate it.
std::string_view TypeRegistry::NameOf(const std::type_index& type) {
    auto it = Reg().names.find(type);
    return it == Reg().names.end() ? std::string_view{} : std::string_view(it->second);
}

namespace reflect_detail {
// A component stands for the object it sits on, so an object field accepts a reference to either.
Object* AdaptToSceneObject(Object* o) {
    if (auto* so = dynamic_cast<SceneObject*>(o)) return so;
    if (auto* c = dynamic_cast<Component*>(o)) return c->GetSceneObject();
    return nullptr;
}
}  // namespace reflect_detail

}  // namespace engine
