/*
 * Runs configured calls by looking methods up by name in a process-wide table that static
 * registrars fill. Invoke hands each live call to MethodRegistry::Call, which tries the target
 * component first and then its object.
 */
#include "engine/core/Reaction.h"

#include <map>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

namespace engine {

void ReactionCall::Reflect(FieldVisitor& v) {
    v("target", target);
    v("method", method);
    v("arg", arg);
}

void Reaction::Invoke(const Value& dynamicArg) {
    // Copy: a call may change this very reaction (a panel that rewires its buttons).
    std::vector<ReactionCall> snapshot = calls;
    for (const ReactionCall& call : snapshot) {
        if (!call.target) continue;  // its target is gone: nothing to call
        MethodRegistry::Call(call.target.Get(), call.method, IsNone(call.arg) ? dynamicArg : call.arg);
    }
    listeners_.Invoke();
}

namespace {
// Built on first use, so registrars in other .cpp files can add to it during static
// initialisation. A multimap, because several classes may register the same method name.
std::multimap<std::string, MethodRegistry::Entry, std::less<>>& Methods() {
    static std::multimap<std::string, MethodRegistry::Entry, std::less<>> methods;
    return methods;
}
}  // namespace

void MethodRegistry::Add(Entry entry) {
    std::string name = entry.name;
    Methods().emplace(std::move(name), std::move(entry));
}

const MethodRegistry::Entry* MethodRegistry::Find(Component& component, std::string_view name) {
    auto [first, last] = Methods().equal_range(name);
    // `accepts` is a dynamic_cast, so a base class's method matches derived components too; among
    // several matches the first registered wins.
    for (auto it = first; it != last; ++it)
        if (it->second.accepts(component)) return &it->second;
    return nullptr;
}

void MethodRegistry::Call(Object* target, std::string_view method, const Value& arg) {
    if (auto* c = dynamic_cast<Component*>(target)) {
        if (const Entry* e = Find(*c, method)) {
            e->invoke(*c, arg);
            return;
        }
        // Checked after the registry, so a class that registers its own SetEnabled gets that one
        // called.
        if (auto* b = dynamic_cast<Behaviour*>(c); b && method == "SetEnabled") {
            b->SetEnabled(reaction_detail::ArgAs<bool>(arg));
            return;
        }
        // Falling back to the object lets a call aimed at one component reach SetActive or a
        // sibling's method.
        target = c->GetSceneObject();
    }
    auto* o = dynamic_cast<SceneObject*>(target);
    if (!o) return;
    if (method == "SetActive") {
        o->SetActive(reaction_detail::ArgAs<bool>(arg));
        return;
    }
    for (const auto& c : o->Components()) {
        if (const Entry* e = Find(*c, method)) {
            e->invoke(*c, arg);
            return;
        }
    }
    Log::Error("Reaction: '" + o->GetName() + "' has no method '" + std::string(method) + "'");
}

}  // namespace engine
