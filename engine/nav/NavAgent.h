#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class NavMeshWorld;

// A walker on the level's navmesh with local avoidance (one agent of the world's crowd). It
// moves its transform every frame in the navigation world's phase (see NavMeshWorld.h), turns
// it towards its movement, and stops once within its end-reached distance of the end of its
// path. A transform moved by code is taken as a teleport: the agent is placed again there.
// Fields may be changed at any time; they reach the crowd in the next frame.
class NavAgent : public Behaviour {
public:
    // Walks to `point` (re-planned at most every repathRate seconds while it keeps changing).
    // A point within endReachedDistance of the agent, such as its own position, stops it.
    void SetDestination(const Vector3& point);
    Vector3 Destination() const { return destination_; }
    bool HasDestination() const { return hasDestination_; }
    // At the end of its path (the destination, or the nearest reachable point to it).
    bool ReachedEndOfPath() const { return reachedEndOfPath_; }
    // Length of the rest of the path; 0 without a destination or navmesh.
    float RemainingDistance() const;
    Vector3 Velocity() const { return velocity_; }
    // Standing on the loaded navmesh (false without one, or when placed too far from it).
    bool IsOnNavMesh() const;
    // maxSpeed × slowdownTime: within this distance of the end the agent slows down.
    float SlowdownDistance() const { return maxSpeed * slowdownTime; }
    // Puts the agent at `position` at once (also fine: moving the transform).
    void Teleport(const Vector3& position);

    void Reflect(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;

    float maxSpeed = 3.5f;         // metres per second
    float rotationSpeed = 360.0f;  // degrees per second
    float acceleration = 8.0f;     // metres per second²; also the braking limit
    float radius = 0.35f;
    float height = 1.8f;
    float repathRate = 0.5f;          // seconds between path searches
    float endReachedDistance = 0.2f;  // metres
    float slowdownTime = 0.0f;        // seconds of maxSpeed before the end; 0: no slow-down
    // Force (newtons) on the loose bodies in the agent's way, such as door leaves; 0: none.
    // Agents walk the navmesh, not the physics world, so without it they pass through leaves.
    float pushStrength = 0.0f;
    bool isStopped = false;           // holds the agent in place, keeping its destination

private:
    friend class NavMeshWorld;
    // Crowd bookkeeping, run by the world around each crowd step.
    void BeforeCrowdStep(NavMeshWorld& world, float dt);
    void AfterCrowdStep(NavMeshWorld& world, float dt);
    void JoinCrowd(NavMeshWorld& world);
    void LeaveCrowd(NavMeshWorld& world);
    void RequestPath(NavMeshWorld& world);
    void StopNow(NavMeshWorld& world);
    float PathEndDistance(NavMeshWorld& world, bool& known) const;

    int crowdIndex_ = -1;
    Vector3 destination_{0};
    bool hasDestination_ = false;
    bool destinationChanged_ = false;
    bool reachedEndOfPath_ = false;
    bool stoppedApplied_ = false;
    bool reportedFull_ = false;
    float sinceRepath_ = 0;
    Vector3 requested_{0};
    Vector3 lastWritten_{0};
    Vector3 velocity_{0};
    float appliedSpeed_ = -1;  // the parameters last handed to the crowd
    float appliedAcceleration_ = -1;
    float appliedRadius_ = -1;
    float appliedHeight_ = -1;
};

}  // namespace engine
