#pragma once

// Scene queries, gravity and the layer collision matrix of the current runtime's physics world.
//
// Layer masks are bit sets of layers 0-31 (bit n = layer n; -1 = every layer). Queries skip
// trigger volumes unless `hitTriggers` is set: view cones and pick-up rays look through the
// sensing volumes of characters and objects. Queries see the world as of the last physics
// step, brought up to date once per frame with transforms moved since (SyncTransforms forces
// it at any time).

#include <limits>
#include <span>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class Collider;
class Rigidbody;
class Transform;

struct RaycastHit {
    Vector3 point{0, 0, 0};
    Vector3 normal{0, 0, 0};
    float distance = 0;
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;
    // The hit collider's rigid body's transform when it has one, else the collider's own.
    Transform* transform = nullptr;
};

class Physics {
public:
    static constexpr int kAllLayers = -1;
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    // Acceleration of every body that uses gravity; read at each step.
    static inline Vector3 gravity{0, -9.81f, 0};

    // First hit along the ray within maxDistance (an infinite distance is capped far away).
    static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                        float maxDistance = kInfinity, int layerMask = kAllLayers,
                        bool hitTriggers = false);
    static bool Raycast(const Vector3& origin, const Vector3& direction,
                        float maxDistance = kInfinity, int layerMask = kAllLayers,
                        bool hitTriggers = false);
    // The first hit of each ray of a fan from one origin, exactly as Raycast finds them one at
    // a time, in one pass that shares what the rays have in common (a view cone's fan). hits[i]
    // is ray i's; a ray that hits nothing gets an empty hit (no collider). Returns how many
    // rays hit; `hits` must hold at least as many as `directions` (std::invalid_argument).
    static int RaycastFan(const Vector3& origin, std::span<const Vector3> directions,
                          std::span<RaycastHit> hits, float maxDistance = kInfinity,
                          int layerMask = kAllLayers, bool hitTriggers = false);
    // Every hit along the ray, nearest first, one per collider.
    static std::vector<RaycastHit> RaycastAll(const Vector3& origin, const Vector3& direction,
                                              float maxDistance = kInfinity,
                                              int layerMask = kAllLayers, bool hitTriggers = false);
    // A ball of `radius` swept along the ray; the first collider it touches.
    static bool SphereCast(const Vector3& origin, float radius, const Vector3& direction,
                           RaycastHit& hit, float maxDistance = kInfinity,
                           int layerMask = kAllLayers, bool hitTriggers = false);
    // Colliders that overlap the ball, in the order they joined the world. Those `skip` turns
    // down (a rule about the collider alone) are left out before any test of their shape; its
    // answer for a collider is asked once a frame and kept for the rest of the frame.
    static std::vector<Collider*> OverlapSphere(const Vector3& center, float radius,
                                                int layerMask = kAllLayers,
                                                bool hitTriggers = false,
                                                bool (*skip)(const Collider&) = nullptr);

    // Layer collision matrix (symmetric): ignored pairs neither collide nor trigger.
    static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layerA, int layerB);

    // Brings the world up to date with moved transforms before a query.
    static void SyncTransforms();
};

}  // namespace engine
