#pragma once

#include <functional>

#include "engine/core/Ref.h"
#include "game/player/TriggerSensorHandler.h"

namespace engine {
class FieldVisitor;
class FOVCollider;
}  // namespace engine

namespace game {

class HoldableObject;

// Chooses among the candidates of a sensor: the one the forward ray hits, else the nearest on
// the ground plane.
struct TargetGetter {
    engine::Ref<engine::FOVCollider> fovCollider;
    int raycastLayers = -1;  // bit n = layer n

    HoldableObject* GetTarget(
        const TriggerSensorHandler<HoldableObject>* triggerSensorHandler,
        const std::function<bool(const HoldableObject&)>& getTargetsPredicate) const;

    void Reflect(engine::FieldVisitor& v);
};

}  // namespace game
