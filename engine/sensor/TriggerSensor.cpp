/*
 * Turns enter and exit events of single colliders into detections of whole objects. An entering
 * collider must pass the layer and hierarchy filter and lie in one of the object's own volumes;
 * Track then reports the object if this is its first collider. An exit removes one collider and
 * reports the loss once none remain. OnEnable sends existing overlaps through the same filter and
 * Track.
 */
#include "engine/sensor/TriggerSensor.h"

#include <algorithm>

#include "engine/core/Reflection.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

std::vector<SceneObject*> TriggerSensor::GetDetected() const {
    std::vector<SceneObject*> out;
    for (const Detection& d : detections_)
        if (d.object) out.push_back(d.object.Get());
    return out;
}

bool TriggerSensor::IsDetected(const SceneObject* object) const {
    return std::any_of(detections_.begin(), detections_.end(),
                       [&](const Detection& d) { return d.object == object; });
}

void TriggerSensor::Reflect(FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("detectsOnLayers", detectsOnLayers);
    v("ignoreOwnHierarchy", ignoreOwnHierarchy);
}

PhysicsWorld* TriggerSensor::World() const {
    Scene* scene = GetScene();
    return scene ? scene->GetRuntime().Find<PhysicsWorld>() : nullptr;
}

bool TriggerSensor::Accepts(const Collider& other) const {
    SceneObject* o = other.GetSceneObject();
    // Layer 3 tests mask bit 8, and the default mask of -1 has every bit set. The & 31 keeps the
    // shift within the width of an unsigned.
    if (!o || !(static_cast<unsigned>(detectsOnLayers) & (1u << (o->Layer() & 31)))) return false;
    if (ignoreOwnHierarchy && other.GetTransform()->IsChildOf(GetTransform()->Root())) return false;
    return true;
}

bool TriggerSensor::InsideOwnVolume(const Collider* other) const {
    PhysicsWorld* world = World();
    if (!world) return false;
    for (Collider* own : GetSceneObject()->GetComponents<Collider>())
        if (own->IsTriggerVolume() && world->IsTouching(own, other)) return true;
    return false;
}

void TriggerSensor::Track(Collider* other) {
    SceneObject* object = other->GetSceneObject();
    for (Detection& d : detections_)
        if (d.object == object) {
            // A collider inside two of the sensor's volumes can arrive twice; storing it once lets
            // a single erase remove it.
            for (auto& c : d.colliders)
                if (c == other) return;
            d.colliders.emplace_back(other);
            return;
        }
    detections_.push_back({Ref<SceneObject>(object), {Ref<Collider>(other)}});
    // The entry is stored before the callbacks run, so IsDetected is already true inside them.
    onDetected.Invoke(object);
}

void TriggerSensor::OnTriggerEnter(Collider* other) {
    if (!other || !Accepts(*other) || !InsideOwnVolume(other)) return;
    Track(other);
}

void TriggerSensor::OnTriggerExit(Collider* other) {
    // Leaving one volume while still inside another is no loss. The filter is not asked again, so
    // an object whose layer changed while inside can still be removed.
    if (!other || InsideOwnVolume(other)) return;
    for (size_t i = 0; i < detections_.size(); ++i) {
        Detection& d = detections_[i];
        auto it = std::find(d.colliders.begin(), d.colliders.end(), Ref<Collider>(other));
        if (it == d.colliders.end()) continue;
        d.colliders.erase(it);
        std::erase_if(d.colliders, [](const Ref<Collider>& c) { return !c; });
        if (!d.colliders.empty()) return;
        // The reference d dangles after the erase, so the object is copied out first. The
        // callbacks run last, when the list is no longer being used here.
        Ref<SceneObject> lost = d.object;
        detections_.erase(detections_.begin() + static_cast<long>(i));
        if (lost) onLostDetection.Invoke(lost.Get());
        return;
    }
}

void TriggerSensor::OnEnable() {
    PhysicsWorld* world = World();
    if (!world) return;
    // Whatever is inside already (the sensor was switched on in the middle of things).
    for (Collider* own : GetSceneObject()->GetComponents<Collider>()) {
        if (!own->IsTriggerVolume()) continue;
        for (Collider* other : world->Touching(own))
            if (Accepts(*other)) Track(other);
    }
}

void TriggerSensor::OnDisable() {
    std::vector<Detection> lost;
    // Emptying the list first means handlers see nothing detected and can't disturb this loop.
    lost.swap(detections_);
    for (Detection& d : lost)
        if (d.object) onLostDetection.Invoke(d.object.Get());
}

TIPTOE_COMPONENT(TriggerSensor);

}  // namespace engine
