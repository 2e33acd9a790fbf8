/*
 * Chooses one object from those a sensor has collected. The caller's predicate narrows the list
 * first; then a ray straight ahead from the view volume wins if it hits a candidate, and otherwise
 * the horizontally nearest candidate is taken. It changes none of its own fields.
 */
#include "game/player/TargetGetter.h"

#include <algorithm>

#include "engine/core/Reflection.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/sensor/FOVCollider.h"
#include "game/player/HoldableObject.h"

namespace game {

HoldableObject* TargetGetter::GetTarget(
    const TriggerSensorHandler<HoldableObject>* triggerSensorHandler,
    const std::function<bool(const HoldableObject&)>& getTargetsPredicate) const {
    if (!triggerSensorHandler) return nullptr;
    std::vector<HoldableObject*> candidates;
    for (HoldableObject* o : triggerSensorHandler->TriggersList())
        if (!getTargetsPredicate || getTargetsPredicate(*o)) candidates.push_back(o);
    if (candidates.empty()) return nullptr;

    // Without a view volume the choice is made from the sensor's own position.
    engine::Transform* from =
        fovCollider ? fovCollider->GetTransform() : triggerSensorHandler->SensorTransform();
    if (!from) return candidates.front();
    const engine::Vector3 origin = from->Position();

    if (engine::FOVCollider* fov = fovCollider.Get()) {
        engine::RaycastHit hit;
        if (engine::Physics::Raycast(origin, fov->GetTransform()->Forward(), hit, fov->Length(),
                                     raycastLayers) &&
            hit.collider) {
            // The collider may sit anywhere in the object's hierarchy, so the search starts again
            // from the root.
            engine::Transform* root = hit.collider->GetTransform()->Root();
            HoldableObject* seen = root->GetSceneObject()->GetComponentInChildren<HoldableObject>();
            // A hit on something the predicate rejected does not count, and the choice falls back
            // to distance.
            if (seen && std::find(candidates.begin(), candidates.end(), seen) != candidates.end())
                return seen;
        }
    }

    HoldableObject* best = nullptr;
    float bestDistance = 0;
    for (HoldableObject* candidate : candidates) {
        for (const auto& ref : candidate->Colliders()) {
            engine::Collider* collider = ref.Get();
            if (!collider) continue;
            engine::Vector3 d = collider->ClosestPoint(origin) - origin;
            // Squared and without height, which is enough for comparing: (3, 5, 4) gives 25.
            float distance = d.x * d.x + d.z * d.z;
            // A tie keeps the earlier candidate. One without live colliders is never chosen here,
            // so the result can be null.
            if (!best || distance < bestDistance) {
                best = candidate;
                bestDistance = distance;
            }
        }
    }
    return best;
}

void TargetGetter::Reflect(engine::FieldVisitor& v) {
    v("fovCollider", fovCollider);
    v("raycastLayers", raycastLayers);
}

}  // namespace game
