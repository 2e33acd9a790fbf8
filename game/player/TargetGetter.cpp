/*
 * Picks one object from those the sensor handler lists, once the caller's predicate has filtered
 * them. A usable aim settles the choice through ByAimAndDistance and no ray is cast. Otherwise the
 * ray from the view volume decides if it meets a candidate, and failing that the smallest planar
 * distance to a collider does. Distances in both paths start from the same origin, and on a tie
 * the earlier candidate stays, because the comparisons are strict.
 */
#include "game/player/TargetGetter.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Reflection.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/sensor/FOVCollider.h"
#include "game/player/HoldableObject.h"

namespace game {

namespace {

// The point of the candidate's colliders nearest to the origin, on the ground plane, and its
// squared planar distance; false without a live collider.
bool NearestPoint(const HoldableObject& candidate, const engine::Vector3& origin,
                  engine::Vector3& point, float& squaredDistance) {
    bool found = false;
    for (const auto& ref : candidate.Colliders()) {
        engine::Collider* collider = ref.Get();
        if (!collider) continue;
        const engine::Vector3 p = collider->ClosestPoint(origin);
        const float d = (p.x - origin.x) * (p.x - origin.x) + (p.z - origin.z) * (p.z - origin.z);
        // `found` is tested first because the caller passes in a squared distance of 0, which no
        // collider could beat.
        if (!found || d < squaredDistance) {
            point = p;
            squaredDistance = d;
            found = true;
        }
    }
    return found;
}

// Candidates without a live collider are skipped, so the result can be null even for a non-empty
// list.
HoldableObject* ByAimAndDistance(const std::vector<HoldableObject*>& candidates,
                                 const engine::Vector3& origin, const engine::Vector3& aim) {
    HoldableObject* best = nullptr;
    float bestScore = 0;
    for (HoldableObject* candidate : candidates) {
        engine::Vector3 point;
        float squared = 0;
        if (!NearestPoint(*candidate, origin, point, squared)) continue;
        const float distance = std::sqrt(squared);
        engine::Vector3 toward{point.x - origin.x, 0, point.z - origin.z};
        // Touching it: no direction to weigh.
        const float angle = distance > 1e-3f ? engine::math::Angle(aim, toward) : 0.f;
        // The lowest score wins. An object 2 units away straight along the aim scores 2, while one
        // 1 unit away at 90 degrees scores 1 x (1 + 2) = 3 and loses.
        const float score = distance * (1 + angle / 45);
        if (!best || score < bestScore) {
            best = candidate;
            bestScore = score;
        }
    }
    return best;
}

}  // namespace

HoldableObject* TargetGetter::GetTarget(
    const TriggerSensorHandler<HoldableObject>* triggerSensorHandler,
    const std::function<bool(const HoldableObject&)>& getTargetsPredicate,
    const engine::Vector3* aim) const {
    if (!triggerSensorHandler) return nullptr;
    std::vector<HoldableObject*> candidates;
    for (HoldableObject* o : triggerSensorHandler->TriggersList())
        if (!getTargetsPredicate || getTargetsPredicate(*o)) candidates.push_back(o);
    if (candidates.empty()) return nullptr;

    // Without a view volume the choice is made from the sensor's own position.
    engine::Transform* from =
        fovCollider ? fovCollider->GetTransform() : triggerSensorHandler->SensorTransform();
    // With no origin to measure from, the sensor's reporting order decides.
    if (!from) return candidates.front();
    const engine::Vector3 origin = from->Position();
    // A zero aim, as before the player's first move, has no angle to weigh and falls through to
    // the ray.
    if (aim && engine::math::SqrMagnitude(*aim) > 1e-8f)
        return ByAimAndDistance(candidates, origin, *aim);

    if (engine::FOVCollider* fov = fovCollider.Get()) {
        engine::RaycastHit hit;
        if (engine::Physics::Raycast(origin, fov->GetTransform()->Forward(), hit, fov->Length(),
                                     raycastLayers) &&
            hit.collider) {
            engine::Transform* root = hit.collider->GetTransform()->Root();
            HoldableObject* seen = root->GetSceneObject()->GetComponentInChildren<HoldableObject>();
            // The ray may meet scenery or an object the predicate refused, so a hit counts only if
            // it is among the candidates; otherwise distance decides.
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
            float distance = d.x * d.x + d.z * d.z;
            // An object with several colliders counts by its nearest one. Squared distances are
            // enough here, since they are only compared.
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
