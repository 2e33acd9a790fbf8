/*
 * Keeps the table of shared variable types that tree files can name, and writes shared values as
 * text or as fields. The registrars at the end add to it during static initialisation; later Find
 * leads from a type name to its creator, and NameOf leads from a class back to its name.
 */
#include "engine/bt/SharedVariable.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>
#include <vector>

namespace engine {

namespace {
struct Registry {
    std::vector<SharedVariableType> types;
    std::unordered_map<std::type_index, std::string> names;
};
// Built on first use, because registrars in other source files may call Add before this file's own
// statics are initialised.
Registry& TheRegistry() {
    static Registry r;
    return r;
}
}  // namespace

void SharedVariableRegistry::Add(SharedVariableType t) {
    Registry& r = TheRegistry();
    r.names[t.type] = t.name;
    auto it = std::find_if(r.types.begin(), r.types.end(),
                           [&](const SharedVariableType& e) { return e.name == t.name; });
    // A name registered again replaces its entry in place, so Find sees one entry per name.
    // Pointers from Find are good only until the next Add.
    if (it != r.types.end())
        *it = std::move(t);
    else
        r.types.push_back(std::move(t));
}

const SharedVariableType* SharedVariableRegistry::Find(std::string_view name) {
    for (const auto& t : TheRegistry().types)
        if (t.name == name) return &t;
    return nullptr;
}

std::string_view SharedVariableRegistry::NameOf(const std::type_index& type) {
    const auto& names = TheRegistry().names;
    auto it = names.find(type);
    return it == names.end() ? std::string_view() : std::string_view(it->second);
}

std::string_view SharedVariable::TypeName() const {
    return SharedVariableRegistry::NameOf(typeid(*this));
}

void SharedVariable::Reflect(FieldVisitor& visitor) {
    if (auto* shared = dynamic_cast<SharedFieldVisitor*>(&visitor)) {
        shared->VisitShared(*this);
        return;
    }
    visitor("name", name_);
    ReflectValue(visitor, "value");
}

namespace shared_detail {
std::string FloatText(double v) {
    char buf[32];
    // Six significant digits: 0.5 stays "0.5", while 1234567 becomes "1.23457e+06".
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}
std::string ObjectText(const Object* o) {
    return o ? o->GetName() : "null";
}
std::string Parenthesised(std::initializer_list<float> parts) {
    // Appended piece by piece: GCC 12 at -O3 takes `"(" + text` for an overlapping copy.
    std::string s = "(";
    for (float part : parts) {
        if (s.size() > 1) s += ", ";
        s += FloatText(part);
    }
    s += ')';
    return s;
}
}  // namespace shared_detail

TIPTOE_SHARED_VARIABLE(SharedBool);
TIPTOE_SHARED_VARIABLE(SharedInt);
TIPTOE_SHARED_VARIABLE(SharedFloat);
TIPTOE_SHARED_VARIABLE(SharedString);
TIPTOE_SHARED_VARIABLE(SharedVector3);
TIPTOE_SHARED_VARIABLE(SharedObject);
TIPTOE_SHARED_VARIABLE(SharedSceneObject);
TIPTOE_SHARED_VARIABLE(SharedTransform);

}  // namespace engine
