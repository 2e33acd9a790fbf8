#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>

#include "engine/core/Object.h"

namespace engine {

// Untyped part of a Ref, so that reflection can read and write references of any class.
class RefBase {
public:
    Object* GetObject() const { return cell_ ? cell_->object : nullptr; }
    void SetObject(Object* object) {
        if (object)
            cell_ = object->Cell();
        else
            cell_.reset();
    }

protected:
    std::shared_ptr<ObjectCell> cell_;
};

// A weak handle to an Object: reads none once the object has been destroyed. The static type
// is trusted; reflection checks it with dynamic_cast before it stores a reference.
template <class T>
class Ref : public RefBase {
public:
    using Type = T;

    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) { SetObject(const_cast<std::remove_const_t<T>*>(object)); }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) {
        SetObject(other.Get());
    }

    T* Get() const { return static_cast<T*>(GetObject()); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return GetObject() != nullptr; }
    // Comparisons (with refs, pointers and nullptr) go through this conversion.
    operator T*() const { return Get(); }
};

}  // namespace engine
