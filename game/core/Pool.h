#pragma once

// A recycling pool of copies of a template component. A copy is free while its scene object is
// switched off: the caller switches a copy on to use it and off to give it back. The pool grows
// by one copy when all are in use and never shrinks; its copies live with their parent.

#include <cmath>
#include <functional>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"

namespace game {

template <class T>
class Pool {
public:
    engine::Ref<T> pooledObject;
    int startPoolSize = 10;
    engine::Ref<engine::Transform> objectsParent;
    std::function<bool(T*)> actualPredicate = [](T* copy) {
        return !copy->GetSceneObject()->ActiveSelf();
    };

    std::vector<engine::Ref<T>> PooledObjects;
    bool IsCreated = false;
    int PoolIndex = 0;

    void CreatePool() {
        if (!pooledObject || IsCreated) return;
        for (int i = 0; i < startPoolSize; ++i) PooledObjects.emplace_back(MakeCopy());
        IsCreated = true;
    }

    // A free copy (the search starts after the one handed out last), or a new one.
    T* GetPooledObject() {
        if (!IsCreated) CreatePool();
        const int count = static_cast<int>(PooledObjects.size());
        if (count > 0) {
            PoolIndex = Wrap(PoolIndex, count);
            for (int i = 0; i < static_cast<int>(PooledObjects.size()); ++i) {
                const int j = Wrap(i + PoolIndex, static_cast<int>(PooledObjects.size()));
                T* copy = PooledObjects[j].Get();
                if (copy && actualPredicate(copy)) {
                    PoolIndex = j + 1;
                    return copy;
                }
            }
        }
        T* copy = MakeCopy();
        if (!copy) return nullptr;
        PooledObjects.emplace_back(copy);
        PoolIndex = 0;
        return copy;
    }

    void Reflect(engine::FieldVisitor& v) {
        v("pooledObject", pooledObject);
        v("startPoolSize", startPoolSize);
        v("objectsParent", objectsParent);
    }

private:
    // index - floor(index / count) * count in single precision, truncated towards zero.
    static int Wrap(int index, int count) {
        const float f = static_cast<float>(index) -
                        std::floor(static_cast<float>(index) / static_cast<float>(count)) *
                            static_cast<float>(count);
        return static_cast<int>(f);
    }

    T* MakeCopy() {
        if (!pooledObject) {
            engine::Log::Error("Pool has no object to copy (pooledObject is not set)");
            return nullptr;
        }
        T* copy = engine::Instantiate(pooledObject.Get(), objectsParent.Get());
        if (copy) copy->GetSceneObject()->SetActive(false);
        return copy;
    }
};

}  // namespace game
