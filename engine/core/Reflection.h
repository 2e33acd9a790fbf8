#pragma once

// Fields are declared once per component (or data asset, or record) with a visitor:
//
//   void Character::Reflect(FieldVisitor& v) {
//       Behaviour::Reflect(v);
//       v("moveSpeed", moveSpeed);
//       v("controlType", controlType);   // enum, written by member name
//       v("hips", hips);                 // Ref<Transform>: "#id" in a template
//       v("type", type);                 // std::shared_ptr<HoldableObjectType>: "@Types/Box"
//   }
//
// The same declaration serves loading from JSON, cloning, the editor and diagnostics. Supported
// field types: bool, int, float, double, std::string, Vector2/3, glm::vec4, Quaternion, Color,
// Value, enums with EnumNames, Ref<T> to objects and components, std::shared_ptr<T> to assets,
// std::vector of any of these, and records (any type with a `void Reflect(FieldVisitor&)`).
// Components register by name with TIPTOE_COMPONENT(Type) in their .cpp, data assets with
// TIPTOE_ASSET(Type), enums with TIPTOE_ENUM(Type, {"member", value}, ...) after the enum.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Value.h"

#include <glm/vec4.hpp>

namespace engine {

class Object;
class SceneObject;
class Component;
class Asset;

struct EnumInfo {
    std::vector<std::pair<std::string, int>> members;
    const char* NameOf(int value) const;
    bool ValueOf(std::string_view name, int& out) const;
};

template <class E>
const EnumInfo& EnumNames();  // specialised by TIPTOE_ENUM

// What a reference field accepts: `adapt` turns a resolved object (an object, a component) into
// the field's class, or gives nullptr when it cannot.
struct RefKind {
    const char* typeName;
    Object* (*adapt)(Object*);
};

// Type-erased access to a std::shared_ptr<T> asset field.
struct AssetSlot {
    std::type_index type;
    std::function<std::shared_ptr<Asset>()> get;
    std::function<bool(const std::shared_ptr<Asset>&)> set;  // false when the class is wrong
};

class FieldVisitor {
public:
    virtual ~FieldVisitor() = default;

    template <class T>
    void operator()(std::string_view name, T& value);

    virtual void Leaf(std::string_view name, bool& v) = 0;
    virtual void Leaf(std::string_view name, int& v) = 0;
    virtual void Leaf(std::string_view name, float& v) = 0;
    virtual void Leaf(std::string_view name, double& v) = 0;
    virtual void Leaf(std::string_view name, std::string& v) = 0;
    virtual void Leaf(std::string_view name, Vector2& v) = 0;
    virtual void Leaf(std::string_view name, Vector3& v) = 0;
    virtual void Leaf(std::string_view name, glm::vec4& v) = 0;
    virtual void Leaf(std::string_view name, Quaternion& v) = 0;
    virtual void Leaf(std::string_view name, Color& v) = 0;
    virtual void Leaf(std::string_view name, Value& v) = 0;
    virtual void EnumField(std::string_view name, int& v, const EnumInfo& info) = 0;
    virtual void RefField(std::string_view name, RefBase& ref, const RefKind& kind) = 0;
    virtual void AssetField(std::string_view name, const AssetSlot& slot) = 0;
    // A list: `size` gives the current length, `resize` sets it, `element(i)` visits item i
    // (with an empty field name).
    virtual void ListField(std::string_view name, size_t size,
                           const std::function<void(size_t)>& resize,
                           const std::function<void(size_t)>& element) = 0;
    // A record: `body` visits its fields.
    virtual void StructField(std::string_view name, const std::function<void()>& body) = 0;
};

namespace reflect_detail {
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {};
template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
concept HasReflect = requires(T& t, FieldVisitor& v) {
    t.Reflect(v);
};
// A type reflected as another value of its own, e.g. a Reaction as its list of calls.
template <class T>
concept HasReflectedValue = requires(T& t) {
    t.ReflectedValue();
};

Object* AdaptToSceneObject(Object* o);
template <class T>
Object* AdaptTo(Object* o);
}  // namespace reflect_detail

template <class T>
const RefKind& RefKindOf();

template <class T>
void FieldVisitor::operator()(std::string_view name, T& value) {
    using namespace reflect_detail;
    if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, int> || std::is_same_v<T, float> ||
                  std::is_same_v<T, double> || std::is_same_v<T, std::string> ||
                  std::is_same_v<T, Vector2> || std::is_same_v<T, Vector3> ||
                  std::is_same_v<T, glm::vec4> || std::is_same_v<T, Quaternion> ||
                  std::is_same_v<T, Color> || std::is_same_v<T, Value>) {
        Leaf(name, value);
    } else if constexpr (std::is_enum_v<T>) {
        int i = static_cast<int>(value);
        EnumField(name, i, EnumNames<T>());
        value = static_cast<T>(i);
    } else if constexpr (IsRef<T>::value) {
        RefField(name, value, RefKindOf<typename T::Type>());
    } else if constexpr (IsSharedPtr<T>::value) {
        using A = typename T::element_type;
        AssetSlot slot{typeid(A), [&value] { return std::static_pointer_cast<Asset>(value); },
                       [&value](const std::shared_ptr<Asset>& a) {
                           if (!a) {
                               value.reset();
                               return true;
                           }
                           auto t = std::dynamic_pointer_cast<A>(a);
                           if (!t) return false;
                           value = std::move(t);
                           return true;
                       }};
        AssetField(name, slot);
    } else if constexpr (IsVector<T>::value) {
        ListField(
            name, value.size(), [&value](size_t n) { value.resize(n); },
            [this, &value](size_t i) { (*this)("", value[i]); });
    } else if constexpr (HasReflectedValue<T>) {
        (*this)(name, value.ReflectedValue());
    } else if constexpr (HasReflect<T>) {
        StructField(name, [this, &value] { value.Reflect(*this); });
    } else {
        static_assert(sizeof(T) == 0, "this field type cannot be reflected");
    }
}

// --- Type registry -------------------------------------------------------------------------

struct ComponentType {
    std::string name;
    std::type_index type;
    std::function<std::unique_ptr<Component>()> create;
};

struct AssetType {
    std::string name;
    std::type_index type;
    std::function<std::shared_ptr<Asset>()> create;
};

class TypeRegistry {
public:
    static void AddComponent(ComponentType t);
    static void AddAsset(AssetType t);
    static const ComponentType* FindComponent(std::string_view name);
    static const AssetType* FindAsset(std::string_view name);
    static std::vector<std::string> ComponentNames();
    // Registered name of a component's or asset's dynamic class ("" when unregistered).
    static std::string_view NameOf(const std::type_index& type);
    // Reference fields a component cannot work without. A template that leaves one unset is
    // reported in one log line at load (its file, the component and the field).
    static void AddRequiredReferences(std::string_view component, std::vector<std::string> fields);
    static const std::vector<std::string>& RequiredReferences(std::string_view component);
};

struct RequiredReferencesRegistrar {
    RequiredReferencesRegistrar(const char* component, std::vector<std::string> fields) {
        TypeRegistry::AddRequiredReferences(component, std::move(fields));
    }
};

template <class T>
struct ComponentRegistrar {
    explicit ComponentRegistrar(const char* name) {
        TypeRegistry::AddComponent({name, typeid(T), [] { return std::make_unique<T>(); }});
    }
};

template <class T>
struct AssetRegistrar {
    explicit AssetRegistrar(const char* name) {
        TypeRegistry::AddAsset({name, typeid(T), [] { return std::make_shared<T>(); }});
    }
};

// The registrars' names count up (__COUNTER__) rather than take the line: files compiled as one
// (a unity build) may register on the same line.
#define TIPTOE_CONCAT_INNER(a, b) a##b
#define TIPTOE_CONCAT(a, b) TIPTOE_CONCAT_INNER(a, b)
#define TIPTOE_COMPONENT(Type)                                                      \
    [[maybe_unused]] static const ::engine::ComponentRegistrar<Type> TIPTOE_CONCAT( \
        tiptoeComponent_, __COUNTER__)(#Type)
#define TIPTOE_ASSET(Type)                                                                   \
    [[maybe_unused]] static const ::engine::AssetRegistrar<Type> TIPTOE_CONCAT(tiptoeAsset_, \
                                                                               __COUNTER__)(#Type)
// TIPTOE_REQUIRED_REFERENCES(Shooter, "character", "animator"): see RequiredReferences.
#define TIPTOE_REQUIRED_REFERENCES(Type, ...)                                          \
    [[maybe_unused]] static const ::engine::RequiredReferencesRegistrar TIPTOE_CONCAT( \
        tiptoeRequired_, __COUNTER__)(#Type, {__VA_ARGS__})
// At namespace scope outside any namespace, after the enum is complete.
#define TIPTOE_ENUM(Type, ...)                                   \
    template <>                                                  \
    inline const ::engine::EnumInfo& engine::EnumNames<Type>() { \
        static const ::engine::EnumInfo info{{__VA_ARGS__}};     \
        return info;                                             \
    }

}  // namespace engine

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"

namespace engine {
namespace reflect_detail {
template <class T>
Object* AdaptTo(Object* o) {
    if (!o) return nullptr;
    if constexpr (std::is_same_v<T, Object>) {
        return o;
    } else if constexpr (std::is_same_v<T, SceneObject>) {
        return AdaptToSceneObject(o);
    } else if constexpr (std::is_base_of_v<Component, T>) {
        if (auto* t = dynamic_cast<T*>(o)) return t;
        SceneObject* so = static_cast<SceneObject*>(AdaptToSceneObject(o));
        return so ? so->GetComponent<T>() : nullptr;
    } else {
        return dynamic_cast<T*>(o);
    }
}
}  // namespace reflect_detail

template <class T>
const RefKind& RefKindOf() {
    static const RefKind kind{typeid(T).name(), &reflect_detail::AdaptTo<T>};
    return kind;
}

}  // namespace engine
