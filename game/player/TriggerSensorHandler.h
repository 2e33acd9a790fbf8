#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/sensor/TriggerSensor.h"

namespace game {

// The components of type T behind what a trigger sensor reports, in the order reported. A
// detected collider is resolved through the root of its hierarchy, so any part of an object
// stands for the object.
template <class T>
class TriggerSensorHandler {
public:
    explicit TriggerSensorHandler(engine::TriggerSensor* sensor) : sensor_(sensor) {
        if (!sensor) return;
        sensor->onDetected.Add(this, &TriggerSensorHandler::TryAddComponent);
        sensor->onLostDetection.Add(this, &TriggerSensorHandler::TryRemoveComponent);
    }
    ~TriggerSensorHandler() {
        if (engine::TriggerSensor* sensor = sensor_.Get()) {
            sensor->onDetected.Remove(this, &TriggerSensorHandler::TryAddComponent);
            sensor->onLostDetection.Remove(this, &TriggerSensorHandler::TryRemoveComponent);
        }
    }
    TriggerSensorHandler(const TriggerSensorHandler&) = delete;
    TriggerSensorHandler& operator=(const TriggerSensorHandler&) = delete;

    // Entries whose component has been destroyed are left out.
    std::vector<T*> TriggersList() const {
        std::vector<T*> out;
        out.reserve(triggersList_.size());
        for (const engine::Ref<T>& t : triggersList_)
            if (t) out.push_back(t.Get());
        return out;
    }
    engine::TriggerSensor* Sensor() const { return sensor_.Get(); }
    engine::Transform* SensorTransform() const {
        return sensor_ ? sensor_->GetTransform() : nullptr;
    }

    void TryAddComponent(engine::SceneObject* object) {
        if (T* t = Resolve(object)) triggersList_.push_back(t);
    }
    // A component whose object has just been switched off is still found, so that it leaves
    // the list: a hidden or filled place must not stay a candidate.
    void TryRemoveComponent(engine::SceneObject* object) {
        T* t = Resolve(object);
        if (!t) t = Resolve(object, true);
        if (!t) return;
        auto it = std::find_if(triggersList_.begin(), triggersList_.end(),
                               [t](const engine::Ref<T>& r) { return r.Get() == t; });
        if (it != triggersList_.end()) triggersList_.erase(it);
    }

    // Rebuilds the list from what the sensor reports now.
    void ForceUpdate() {
        triggersList_.clear();
        if (engine::TriggerSensor* sensor = sensor_.Get())
            for (engine::SceneObject* object : sensor->GetDetected()) TryAddComponent(object);
    }

    // Sorts the list in place by planar squared distance plus the angle (degrees) off the
    // sensor's forward, nearest first.
    std::vector<T*> SortedTriggersList() {
        std::erase_if(triggersList_, [](const engine::Ref<T>& r) { return !r; });
        engine::Transform* s = SensorTransform();
        if (!s) return TriggersList();
        const engine::Vector3 sp = s->Position();
        engine::Vector2 forward{s->Forward().x, s->Forward().z};
        auto score = [&](T* c) {
            engine::Vector3 cp = c->GetTransform()->Position();
            engine::Vector2 d{cp.x - sp.x, cp.z - sp.z};
            float angle = 0;
            float len = glm::length(d) * glm::length(forward);
            if (len > 1e-12f)
                angle = glm::degrees(std::acos(std::clamp(glm::dot(d, forward) / len, -1.f, 1.f)));
            return glm::dot(d, d) + angle;
        };
        std::stable_sort(triggersList_.begin(), triggersList_.end(),
                         [&](const engine::Ref<T>& a, const engine::Ref<T>& b) {
                             return score(a.Get()) < score(b.Get());
                         });
        return TriggersList();
    }

private:
    static T* Resolve(engine::SceneObject* object, bool includeInactive = false) {
        if (!object) return nullptr;
        engine::Transform* root = object->GetTransform()->Root();
        return root->GetSceneObject()->template GetComponentInChildren<T>(includeInactive);
    }

    engine::Ref<engine::TriggerSensor> sensor_;
    std::vector<engine::Ref<T>> triggersList_;
};

}  // namespace game
