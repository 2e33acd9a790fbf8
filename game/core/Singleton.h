#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Runtime.h"

namespace game {

// Base of the one-per-scene managers. Instance() finds the first active component of class T
// in the scene and remembers it until that component is destroyed; it never creates one and
// answers none when the scene has none.
template <class T>
class Singleton : public engine::Behaviour {
public:
    static T* Instance() {
        if (!instance_) instance_ = engine::FindObjectOfType<T>();
        return instance_.Get();
    }

private:
    static inline engine::Ref<T> instance_;
};

// The same lookup for components built on the serialisable component base. Our components all
// share one base, so it is the same class under its other name; nothing derives from it yet.
template <class T>
class SerializedSingleton : public Singleton<T> {};

}  // namespace game
