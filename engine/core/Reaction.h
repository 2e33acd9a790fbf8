#pragma once

// Editor-configured callbacks: a field holding a list of calls, each naming a target (an object
// or a component of the same file, "#id"), a method registered by name on one of the target's
// components (or "SetActive" on an object), and an optional argument. In a template:
//   "onClick": [ { "target": "#panel", "method": "SetActive", "arg": false } ]
// Code may subscribe too; code subscribers run after the configured calls.
//
// Methods are registered once per class in its .cpp:
//   TIPTOE_METHOD(GameController, LoadLevel);      // void LoadLevel()
//   TIPTOE_METHOD(Panel, SetVisible);              // void SetVisible(bool) - one argument
// Supported argument types: none, bool, int, float, std::string, and pointers to Objects.

#include <functional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/Delegate.h"
#include "engine/core/Reflection.h"
#include "engine/core/Value.h"

namespace engine {

struct ReactionCall {
    Ref<Object> target;
    std::string method;
    Value arg;
    void Reflect(FieldVisitor& v);
};

class Reaction {
public:
    std::vector<ReactionCall> calls;

    void Invoke() { Invoke(Value{}); }
    // For reactions that pass a value on (a label's new text): calls configured without an
    // argument of their own receive `dynamicArg`.
    void Invoke(const Value& dynamicArg);
    void AddListener(Delegate<void()> listener) { listeners_.Add(std::move(listener)); }
    bool RemoveListener(const Delegate<void()>& listener) { return listeners_.Remove(listener); }
    void RemoveAllListeners() { listeners_.Clear(); }
    bool Empty() const { return calls.empty() && listeners_.Count() == 0; }

    // Reflected as the list of calls.
    std::vector<ReactionCall>& ReflectedValue() { return calls; }

private:
    CallbackList<> listeners_;
};

// Registry of methods callable by name.
class MethodRegistry {
public:
    using Invoker = std::function<void(Component&, const Value&)>;
    struct Entry {
        std::string name;
        std::function<bool(Component&)> accepts;
        Invoker invoke;
    };
    static void Add(Entry entry);
    // A method of that name on the component's class (or a base), or nullptr.
    static const Entry* Find(Component& component, std::string_view name);
    // Runs `method` on the target: a component's own method, or for an object "SetActive" or
    // the method on the first of its components that has it. Logs an error when none has it.
    static void Call(Object* target, std::string_view method, const Value& arg);
};

namespace reaction_detail {
template <class A>
A ArgAs(const Value& v);
}

template <class T, class... A>
struct MethodRegistrar {
    MethodRegistrar(const char* name, void (T::*method)(A...)) {
        static_assert(sizeof...(A) <= 1, "reaction methods take at most one argument");
        MethodRegistry::Add({name, [](Component& c) { return dynamic_cast<T*>(&c) != nullptr; },
                             [method](Component& c, const Value& arg) {
                                 T& t = dynamic_cast<T&>(c);
                                 (void)arg;
                                 (t.*method)(reaction_detail::ArgAs<std::decay_t<A>>(arg)...);
                             }});
    }
};

// For an overloaded method, name the signature: TIPTOE_METHOD_OF(Panel, Show, void (Panel::*)()).
#define TIPTOE_METHOD_OF(Type, Method, Signature)                                  \
    [[maybe_unused]] static const auto TIPTOE_CONCAT(tiptoeMethod_, __COUNTER__) = \
        ::engine::MethodRegistrar(#Method, static_cast<Signature>(&Type::Method))
#define TIPTOE_METHOD(Type, Method)                                                \
    [[maybe_unused]] static const auto TIPTOE_CONCAT(tiptoeMethod_, __COUNTER__) = \
        ::engine::MethodRegistrar(#Method, &Type::Method)

namespace reaction_detail {
template <class A>
A ArgAs(const Value& v) {
    if constexpr (std::is_same_v<A, bool>) {
        if (auto* b = std::get_if<bool>(&v)) return *b;
        if (auto* i = std::get_if<int>(&v)) return *i != 0;
        return false;
    } else if constexpr (std::is_same_v<A, int>) {
        if (auto* i = std::get_if<int>(&v)) return *i;
        if (auto* f = std::get_if<float>(&v)) return static_cast<int>(*f);
        if (auto* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
        return 0;
    } else if constexpr (std::is_same_v<A, float>) {
        if (auto* f = std::get_if<float>(&v)) return *f;
        if (auto* i = std::get_if<int>(&v)) return static_cast<float>(*i);
        return 0.f;
    } else if constexpr (std::is_same_v<A, std::string>) {
        if (auto* s = std::get_if<std::string>(&v)) return *s;
        return std::string{};
    } else if constexpr (std::is_pointer_v<A>) {
        using P = std::remove_const_t<std::remove_pointer_t<A>>;
        if (auto* r = std::get_if<Ref<Object>>(&v))
            return static_cast<A>(reflect_detail::AdaptTo<P>(r->Get()));
        return nullptr;
    } else {
        static_assert(sizeof(A) == 0, "unsupported reaction argument type");
    }
}
}  // namespace reaction_detail

}  // namespace engine
