#pragma once

#include <functional>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "game/player/TriggerSensorHandler.h"

namespace engine {
class FieldVisitor;
class FOVCollider;
}  // namespace engine

namespace game {

class HoldableObject;

// Chooses among the candidates of a sensor: the one the forward ray hits, else the nearest on
// the ground plane. Given an aim (the way the player last moved), it chooses by aim and
// distance instead: the candidate with the lowest planar distance x (1 + angle off the aim /
// 45 degrees), so an object near the way the player went beats one further off it, and the
// player's facing, which lags behind a quick diagonal drag, does not decide.
struct TargetGetter {
    engine::Ref<engine::FOVCollider> fovCollider;
    int raycastLayers = -1;  // bit n = layer n

    HoldableObject* GetTarget(const TriggerSensorHandler<HoldableObject>* triggerSensorHandler,
                              const std::function<bool(const HoldableObject&)>& getTargetsPredicate,
                              const engine::Vector3* aim = nullptr) const;

    void Reflect(engine::FieldVisitor& v);
};

}  // namespace game
