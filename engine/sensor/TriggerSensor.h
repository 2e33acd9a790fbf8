#pragma once

// Watches the trigger volumes on its own object and reports the scene objects whose colliders
// come into them and leave them. An object counts once, however many of its colliders are
// inside; it is lost when the last one leaves, is disabled, or its object is switched off or
// destroyed. Detections are listed in the order they began. While the sensor is disabled it
// detects nothing (what it had is reported lost); enabled again, it picks up what is inside.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Delegate.h"
#include "engine/core/Ref.h"

namespace engine {

class PhysicsWorld;

class TriggerSensor : public Behaviour {
public:
    // Layers of the colliders it reacts to (bit n = layer n).
    int detectsOnLayers = -1;
    // Skips colliders of its own hierarchy (everything under its root).
    bool ignoreOwnHierarchy = false;

    CallbackList<SceneObject*> onDetected;
    CallbackList<SceneObject*> onLostDetection;

    std::vector<SceneObject*> GetDetected() const;
    bool IsDetected(const SceneObject* object) const;

    void Reflect(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;
    void OnTriggerEnter(Collider* other) override;
    void OnTriggerExit(Collider* other) override;
    std::uint32_t TriggerLayers() const override {
        return static_cast<std::uint32_t>(detectsOnLayers);
    }

private:
    struct Detection {
        Ref<SceneObject> object;
        std::vector<Ref<Collider>> colliders;
    };
    PhysicsWorld* World() const;
    bool Accepts(const Collider& other) const;
    // Whether `other` is inside one of this object's own trigger volumes.
    bool InsideOwnVolume(const Collider* other) const;
    void Track(Collider* other);

    std::vector<Detection> detections_;
};

}  // namespace engine
