#pragma once

// Which guard fetches which loose object, decided every frame. For each loose object in turn,
// every guard that qualifies for it has its "ReturnObject" cleared, and the nearest qualifying
// guard (ties: the first in the list) gets the object. A guard qualifies when it carries
// nothing, is not chasing (its tree is not named "Chase"), and is within 2 of the object on the
// ground plane or sees it among its view's targets (a collider on the ordinary-object layer
// whose nearest holdable object is this one).

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {
class Transform;
}

namespace game {

class HoldableObject;

// What the assignment reads of one guard and how it hands an object over.
struct ReturnCarrier {
    engine::Vector3 position{0, 0, 0};
    bool isHolding = false;
    std::string treeName;
    std::vector<engine::Transform*> visibleTargets;
    std::function<void(HoldableObject*)> setReturnObject;
};

void AssignReturnObjects(const std::vector<engine::Ref<HoldableObject>>& freeObjects,
                         std::vector<ReturnCarrier>& carriers);

}  // namespace game
