#pragma once

// Named, typed values shared by the tasks of one behaviour tree ("Victim", "ReturnObject").
//
// A SharedVariable is a handle onto one stored value. A tree owns one variable per declared
// name; a task field of a shared type is bound to a tree variable by name when the tree is
// built, after which the field and the tree's variable read and write the same storage. An
// unbound task field keeps a value of its own. Copying a variable copies its value into new
// storage; only BindTo shares.
//
// The game adds types of its own with one line each:
//   class SharedCharacter : public SharedVariableOf<SharedCharacter, Ref<Character>> {
//   public: using SharedVariableOf::SharedVariableOf; };
//   TIPTOE_SHARED_VARIABLE(SharedCharacter);   // in a .cpp, inside its namespace

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>

#include "engine/core/Reflection.h"
#include "engine/core/Value.h"

namespace engine {

class SharedVariable;

// A visitor that wants shared fields whole instead of as a {name, value} record (the tree
// builder binds them by name).
class SharedFieldVisitor {
public:
    virtual ~SharedFieldVisitor() = default;
    virtual void VisitShared(SharedVariable& variable) = 0;
};

class SharedVariable {
public:
    virtual ~SharedVariable() = default;

    // The tree variable this one is (or is bound to); empty for a task's own value.
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    // The registered type name, e.g. "SharedFloat".
    std::string_view TypeName() const;
    virtual std::type_index ValueType() const = 0;

    // A new variable of the same class and name, holding a copy of the value in its own storage.
    virtual std::unique_ptr<SharedVariable> Clone() const = 0;
    // "null" for an empty reference, otherwise the value as text.
    virtual std::string ToString() const = 0;

    // Shares the other variable's storage from now on; false (and no change) when the value
    // types differ.
    virtual bool BindTo(SharedVariable& other) = 0;
    // Copies the other's value; false when the value types differ.
    virtual bool CopyValueFrom(const SharedVariable& other) = 0;
    // Loose assignment from a plain value (numbers convert between int and float, references
    // are adapted to the variable's class); false when it does not fit.
    virtual bool SetFromValue(const Value& value) = 0;
    // Reference variables: the referenced object, and assignment from any object (adapted: a
    // scene object gives its component of the variable's class). nullptr clears.
    virtual Object* GetObject() const { return nullptr; }
    virtual bool SetObject(Object* /*object*/) { return false; }
    // Visits the stored value as a field named `field` (reads a literal in a tree file).
    virtual void ReflectValue(FieldVisitor& visitor, std::string_view field) = 0;

    // As a field of a task: whole to a SharedFieldVisitor, else as {name, value}.
    void Reflect(FieldVisitor& visitor);

protected:
    SharedVariable() = default;
    SharedVariable(const SharedVariable&) = default;
    SharedVariable& operator=(const SharedVariable&) = default;

private:
    std::string name_;
};

namespace shared_detail {
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {};
template <class T>
struct RefTarget {
    using type = void;
};
template <class T>
struct RefTarget<Ref<T>> {
    using type = T;
};

std::string FloatText(double v);
std::string ObjectText(const Object* o);
// "(x, y)" or "(x, y, z)".
std::string Parenthesised(std::initializer_list<float> parts);

template <class T>
std::string Text(const T& v) {
    if constexpr (std::is_same_v<T, bool>)
        return v ? "True" : "False";
    else if constexpr (std::is_same_v<T, int>)
        return std::to_string(v);
    else if constexpr (std::is_floating_point_v<T>)
        return FloatText(v);
    else if constexpr (std::is_same_v<T, std::string>)
        return v;
    else if constexpr (std::is_same_v<T, Vector2>)
        return Parenthesised({v.x, v.y});
    else if constexpr (std::is_same_v<T, Vector3>)
        return Parenthesised({v.x, v.y, v.z});
    else if constexpr (IsRef<T>::value)
        return v ? ObjectText(v.GetObject()) : "null";
    else if constexpr (std::is_enum_v<T>) {
        const char* n = EnumNames<T>().NameOf(static_cast<int>(v));
        return n ? n : std::to_string(static_cast<int>(v));
    } else
        return "?";
}
}  // namespace shared_detail

// The storage half of a shared variable of value type T; shared by every variable bound to it.
template <class T>
class SharedValue : public SharedVariable {
public:
    using ValueT = T;

    const T& GetValue() const { return *cell_; }
    void SetValue(const T& value) { *cell_ = value; }
    std::type_index ValueType() const override { return typeid(T); }
    std::string ToString() const override { return shared_detail::Text(*cell_); }

    bool BindTo(SharedVariable& other) override {
        auto* o = dynamic_cast<SharedValue<T>*>(&other);
        if (!o) return false;
        cell_ = o->cell_;
        SetName(other.Name());
        return true;
    }
    bool CopyValueFrom(const SharedVariable& other) override {
        auto* o = dynamic_cast<const SharedValue<T>*>(&other);
        if (!o) return false;
        *cell_ = *o->cell_;
        return true;
    }
    bool SetFromValue(const Value& value) override;
    Object* GetObject() const override {
        if constexpr (shared_detail::IsRef<T>::value)
            return cell_->GetObject();
        else
            return nullptr;
    }
    bool SetObject(Object* object) override {
        if constexpr (shared_detail::IsRef<T>::value) {
            using U = typename T::Type;
            if (!object) {
                *cell_ = nullptr;
                return true;
            }
            Object* adapted = reflect_detail::AdaptTo<U>(object);
            if (!adapted) return false;
            *cell_ = T(static_cast<U*>(adapted));
            return true;
        } else {
            (void)object;
            return false;
        }
    }
    void ReflectValue(FieldVisitor& visitor, std::string_view field) override {
        visitor(field, *cell_);
    }

protected:
    SharedValue() : cell_(std::make_shared<T>()) {}
    explicit SharedValue(const T& value) : cell_(std::make_shared<T>(value)) {}
    SharedValue(const SharedValue& o) : SharedVariable(o), cell_(std::make_shared<T>(*o.cell_)) {}
    SharedValue& operator=(const SharedValue& o) {
        SharedVariable::operator=(o);
        *cell_ = *o.cell_;
        return *this;
    }

private:
    std::shared_ptr<T> cell_;
};

template <class T>
bool SharedValue<T>::SetFromValue(const Value& value) {
    if constexpr (shared_detail::IsRef<T>::value) {
        if (IsNone(value)) return SetObject(nullptr);
        if (auto* r = std::get_if<Ref<Object>>(&value))
            return r->Get() ? SetObject(r->Get()) : SetObject(nullptr);
        return false;
    } else if constexpr (std::is_same_v<T, bool>) {
        if (auto* b = std::get_if<bool>(&value)) return SetValue(*b), true;
        return false;
    } else if constexpr (std::is_same_v<T, int>) {
        if (auto* i = std::get_if<int>(&value)) return SetValue(*i), true;
        return false;
    } else if constexpr (std::is_floating_point_v<T>) {
        if (auto* f = std::get_if<float>(&value)) return SetValue(static_cast<T>(*f)), true;
        if (auto* i = std::get_if<int>(&value)) return SetValue(static_cast<T>(*i)), true;
        return false;
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (auto* s = std::get_if<std::string>(&value)) return SetValue(*s), true;
        return false;
    } else {
        (void)value;
        return false;
    }
}

// A concrete shared type: Self is the class being defined (for Clone), T its value type.
template <class Self, class T>
class SharedVariableOf : public SharedValue<T> {
public:
    SharedVariableOf() = default;
    // A plain value converts into a new shared variable holding it.
    SharedVariableOf(const T& value) : SharedValue<T>(value) {}
    // Reference types also convert from a raw pointer of their class.
    template <class P, class = std::enable_if_t<
                           shared_detail::IsRef<T>::value &&
                           std::is_convertible_v<P*, typename shared_detail::RefTarget<T>::type*>>>
    SharedVariableOf(P* object) : SharedValue<T>(T(object)) {}

    std::unique_ptr<SharedVariable> Clone() const override {
        return std::make_unique<Self>(static_cast<const Self&>(*this));
    }
};

// --- Registry of shared types by name --------------------------------------------------------

struct SharedVariableType {
    std::string name;
    std::type_index type;
    std::function<std::unique_ptr<SharedVariable>()> create;
};

class SharedVariableRegistry {
public:
    static void Add(SharedVariableType t);
    static const SharedVariableType* Find(std::string_view name);
    static std::string_view NameOf(const std::type_index& type);
};

template <class T>
struct SharedVariableRegistrar {
    explicit SharedVariableRegistrar(const char* name) {
        SharedVariableRegistry::Add({name, typeid(T), [] { return std::make_unique<T>(); }});
    }
};

#define TIPTOE_SHARED_VARIABLE(Type)                                                     \
    [[maybe_unused]] static const ::engine::SharedVariableRegistrar<Type> TIPTOE_CONCAT( \
        tiptoeShared_, __COUNTER__)(#Type)

// --- The engine's own shared types -------------------------------------------------------------

class SharedBool : public SharedVariableOf<SharedBool, bool> {
public:
    using SharedVariableOf::SharedVariableOf;
};
class SharedInt : public SharedVariableOf<SharedInt, int> {
public:
    using SharedVariableOf::SharedVariableOf;
};
class SharedFloat : public SharedVariableOf<SharedFloat, float> {
public:
    using SharedVariableOf::SharedVariableOf;
};
class SharedString : public SharedVariableOf<SharedString, std::string> {
public:
    using SharedVariableOf::SharedVariableOf;
};
class SharedVector3 : public SharedVariableOf<SharedVector3, Vector3> {
public:
    using SharedVariableOf::SharedVariableOf;
};
class SharedObject : public SharedVariableOf<SharedObject, Ref<Object>> {
public:
    using SharedVariableOf::SharedVariableOf;
};
class SharedSceneObject : public SharedVariableOf<SharedSceneObject, Ref<SceneObject>> {
public:
    using SharedVariableOf::SharedVariableOf;
};
class SharedTransform : public SharedVariableOf<SharedTransform, Ref<Transform>> {
public:
    using SharedVariableOf::SharedVariableOf;
};

}  // namespace engine
