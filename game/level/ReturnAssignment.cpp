/*
 * Matches loose objects to guards in list order, writing results only through each guard's
 * setReturnObject callback. Every object is handled on its own, so a guard that qualifies for two
 * objects keeps no claim from the first once the second is processed.
 */
#include "game/level/ReturnAssignment.h"

#include <limits>

#include "engine/core/Transform.h"
#include "game/core/Vector2Extentions.h"
#include "game/player/HoldableObject.h"

namespace game {

namespace {
constexpr float kReach = 2.0f;
constexpr int kObjectLayer = 11;

// The view sees this object: one of its targets is an ordinary object's collider whose
// nearest holdable object (itself included) is this one.
bool Sees(const ReturnCarrier& c, const HoldableObject* object) {
    for (engine::Transform* t : c.visibleTargets) {
        if (!t || t->GetSceneObject()->Layer() != kObjectLayer) continue;
        if (t->GetComponentInParent<HoldableObject>(true) == object) return true;
    }
    return false;
}
}  // namespace

void AssignReturnObjects(const std::vector<engine::Ref<HoldableObject>>& freeObjects,
                         std::vector<ReturnCarrier>& carriers) {
    for (size_t i = 0; i < freeObjects.size(); ++i) {
        HoldableObject* object = freeObjects[i].Get();
        if (!object) continue;
        const engine::Vector2 p = Vector2Extentions::To2D(object->GetTransform()->Position());
        ReturnCarrier* nearest = nullptr;
        float best = std::numeric_limits<float>::max();
        for (ReturnCarrier& c : carriers) {
            if (c.isHolding || c.treeName == "Chase") continue;
            const float d = Vector2Extentions::Distance2D(p, c.position);
            if (d > kReach && !Sees(c, object)) continue;
            const float s = Vector2Extentions::SqrMagnitude2D(p, c.position);
            // The strict comparison lets the earlier guard keep a tie. Squared distance is enough
            // for ranking: 1 and 1.5 away compare as 1 and 2.25.
            if (s < best) nearest = &c, best = s;
            // Clearing happens during the scan and the handover after it, so the winner's own
            // clear cannot erase its new object.
            if (c.setReturnObject) c.setReturnObject(nullptr);
        }
        if (nearest && nearest->setReturnObject) nearest->setReturnObject(object);
    }
}

}  // namespace game
