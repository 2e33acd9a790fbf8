#include "engine/nav/NavAgent.h"

#include <algorithm>
#include <cmath>

#include <DetourCrowd.h>
#include <DetourNavMeshQuery.h>

#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavMeshWorld.h"
#include "engine/physics/BodyPush.h"

namespace engine {

TIPTOE_COMPONENT(NavAgent);

namespace {
// How far the transform may drift from where the agent last put it before it counts as a
// teleport (float noise from parents stays far below this).
constexpr float kTeleportDistance = 1e-3f;
// Slow-down never drops below this share of maxSpeed, so the agent always arrives.
constexpr float kMinSlowdownScale = 0.1f;
constexpr float kPlacementExtents[3] = {2.0f, 4.0f, 2.0f};

float PlanarDistance(const Vector3& a, const Vector3& b) {
    return glm::length(Vector2(a.x - b.x, a.z - b.z));
}
NavMeshWorld* WorldOf(const Component& c) {
    Scene* scene = c.GetScene();
    return scene ? scene->GetRuntime().Find<NavMeshWorld>() : nullptr;
}
}  // namespace

void NavAgent::Reflect(FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("maxSpeed", maxSpeed);
    v("rotationSpeed", rotationSpeed);
    v("acceleration", acceleration);
    v("radius", radius);
    v("height", height);
    v("repathRate", repathRate);
    v("endReachedDistance", endReachedDistance);
    v("slowdownTime", slowdownTime);
    v("pushStrength", pushStrength);
    v("isStopped", isStopped);
}

void NavAgent::OnEnable() {
    Scene* scene = GetScene();
    if (!scene) return;
    scene->GetRuntime().Get<NavMeshWorld>().Register(this);
}

void NavAgent::OnDisable() {
    if (NavMeshWorld* world = WorldOf(*this)) world->Unregister(this);
    velocity_ = Vector3(0);
}

void NavAgent::SetDestination(const Vector3& point) {
    if (hasDestination_ && glm::length(point - destination_) < 1e-4f) return;
    destination_ = point;
    hasDestination_ = true;
    destinationChanged_ = true;
    // Stopping (a point within reach, e.g. its own position) takes effect at once, so that
    // code which stops an agent and then reads it sees it stopped.
    if (PlanarDistance(point, GetTransform()->Position()) <= endReachedDistance) {
        reachedEndOfPath_ = true;
        destinationChanged_ = false;
        if (NavMeshWorld* world = WorldOf(*this)) StopNow(*world);
        return;
    }
    reachedEndOfPath_ = false;
}

void NavAgent::Teleport(const Vector3& position) {
    GetTransform()->SetPosition(position);
    if (NavMeshWorld* world = WorldOf(*this); world && crowdIndex_ >= 0) {
        LeaveCrowd(*world);
        JoinCrowd(*world);
    }
}

bool NavAgent::IsOnNavMesh() const {
    NavMeshWorld* world = WorldOf(*this);
    if (!world || crowdIndex_ < 0 || !world->GetCrowd()) return false;
    const dtCrowdAgent* ag = world->GetCrowd()->getAgent(crowdIndex_);
    return ag && ag->active && ag->state == DT_CROWDAGENT_STATE_WALKING;
}

void NavAgent::JoinCrowd(NavMeshWorld& world) {
    if (crowdIndex_ >= 0 || !world.GetCrowd()) return;
    dtCrowdAgentParams p{};
    p.radius = radius;
    p.height = height;
    p.maxAcceleration = acceleration;
    p.maxSpeed = maxSpeed;
    p.collisionQueryRange = std::max(radius, 0.1f) * 12.0f;
    p.pathOptimizationRange = std::max(radius, 0.1f) * 30.0f;
    p.separationWeight = 2.0f;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                    DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    p.obstacleAvoidanceType = 0;
    p.queryFilterType = 0;
    p.userData = this;

    // The crowd places agents within a small box only; snap from farther away first so an
    // agent standing a little off the mesh (on a step, a spawn point in a wall) still walks.
    Vector3 pos = GetTransform()->Position();
    Vector3 onMesh;
    const Vector3 ext{kPlacementExtents[0], kPlacementExtents[1], kPlacementExtents[2]};
    if (world.SamplePosition(pos, ext, onMesh)) pos = onMesh;
    crowdIndex_ = world.GetCrowd()->addAgent(&pos.x, &p);
    if (crowdIndex_ < 0) {
        if (!reportedFull_)
            Log::Error("NavAgent on '" + GetSceneObject()->GetName() +
                       "': the crowd is full (maxAgents = " + std::to_string(world.maxAgents) +
                       ")");
        reportedFull_ = true;
        return;
    }
    appliedSpeed_ = maxSpeed;
    appliedAcceleration_ = acceleration;
    appliedRadius_ = radius;
    appliedHeight_ = height;
    // The transform keeps its own position: the agent moves it from the next crowd step on.
    lastWritten_ = GetTransform()->Position();
    velocity_ = Vector3(0);
    stoppedApplied_ = false;
    if (hasDestination_ && !reachedEndOfPath_) destinationChanged_ = true;
}

void NavAgent::LeaveCrowd(NavMeshWorld& world) {
    if (crowdIndex_ >= 0 && world.GetCrowd()) world.GetCrowd()->removeAgent(crowdIndex_);
    crowdIndex_ = -1;
    velocity_ = Vector3(0);
}

void NavAgent::StopNow(NavMeshWorld& world) {
    velocity_ = Vector3(0);
    if (crowdIndex_ < 0 || !world.GetCrowd()) return;
    world.GetCrowd()->resetMoveTarget(crowdIndex_);
    // The crowd would brake within its acceleration and slide on; an arrival is a stop.
    if (dtCrowdAgent* ag = world.GetCrowd()->getEditableAgent(crowdIndex_)) {
        std::fill(ag->vel, ag->vel + 3, 0.0f);
        std::fill(ag->nvel, ag->nvel + 3, 0.0f);
        std::fill(ag->dvel, ag->dvel + 3, 0.0f);
    }
}

void NavAgent::RequestPath(NavMeshWorld& world) {
    dtCrowd* crowd = world.GetCrowd();
    const dtNavMeshQuery* query = crowd->getNavMeshQuery();
    dtPolyRef ref = 0;
    float nearest[3];
    query->findNearestPoly(&destination_.x, kPlacementExtents, crowd->getFilter(0), &ref, nearest);
    sinceRepath_ = 0;
    destinationChanged_ = false;
    requested_ = destination_;
    if (!ref) {
        // Nowhere near the navmesh: hold still rather than walk to a point it cannot reach.
        StopNow(world);
        return;
    }
    crowd->requestMoveTarget(crowdIndex_, ref, nearest);
}

void NavAgent::BeforeCrowdStep(NavMeshWorld& world, float dt) {
    if (crowdIndex_ < 0) JoinCrowd(world);
    if (crowdIndex_ < 0) return;
    dtCrowd* crowd = world.GetCrowd();

    if (glm::length(GetTransform()->Position() - lastWritten_) > kTeleportDistance) {
        LeaveCrowd(world);
        JoinCrowd(world);
        if (crowdIndex_ < 0) return;
    }

    // Parameters: read the crowd's copy, change what differs, hand the whole struct back.
    const dtCrowdAgent* ag = crowd->getAgent(crowdIndex_);
    float speed = maxSpeed;
    bool knownEnd = false;
    const float toEnd = PathEndDistance(world, knownEnd);
    const float slowdown = SlowdownDistance();
    if (knownEnd && slowdown > 0 && toEnd < slowdown)
        speed = maxSpeed * std::max(kMinSlowdownScale, toEnd / slowdown);
    if (speed != appliedSpeed_ || acceleration != appliedAcceleration_ ||
        radius != appliedRadius_ || height != appliedHeight_) {
        dtCrowdAgentParams p = ag->params;
        p.maxSpeed = std::max(0.0f, speed);
        p.maxAcceleration = std::max(0.0f, acceleration);
        p.radius = std::max(0.0f, radius);
        p.height = std::max(0.0f, height);
        p.collisionQueryRange = std::max(radius, 0.1f) * 12.0f;
        p.pathOptimizationRange = std::max(radius, 0.1f) * 30.0f;
        crowd->updateAgentParameters(crowdIndex_, &p);
        appliedSpeed_ = speed;
        appliedAcceleration_ = acceleration;
        appliedRadius_ = radius;
        appliedHeight_ = height;
    }

    if (isStopped) {
        if (!stoppedApplied_) StopNow(world);
        stoppedApplied_ = true;
        return;
    }
    if (stoppedApplied_) {
        stoppedApplied_ = false;
        if (hasDestination_ && !reachedEndOfPath_) destinationChanged_ = true;
    }
    if (!hasDestination_ || reachedEndOfPath_) return;

    sinceRepath_ += dt;
    const bool idle = ag->targetState == DT_CROWDAGENT_TARGET_NONE ||
                      ag->targetState == DT_CROWDAGENT_TARGET_FAILED;
    // A new destination is searched at once when the agent has no path, else once the
    // re-path interval has passed; an unchanged one is searched again every interval too, so
    // paths follow cuts that open and close.
    if ((destinationChanged_ && idle) || sinceRepath_ >= repathRate) RequestPath(world);
}

void NavAgent::AfterCrowdStep(NavMeshWorld& world, float dt) {
    if (crowdIndex_ < 0) return;
    const dtCrowdAgent* ag = world.GetCrowd()->getAgent(crowdIndex_);
    if (!ag || !ag->active) return;
    Transform* t = GetTransform();
    if (ag->state == DT_CROWDAGENT_STATE_WALKING) {
        const Vector3 pos{ag->npos[0], ag->npos[1], ag->npos[2]};
        t->SetPosition(pos);
        lastWritten_ = t->Position();
        velocity_ = {ag->vel[0], ag->vel[1], ag->vel[2]};
    } else {
        velocity_ = Vector3(0);
    }

    if (pushStrength > 0)
        BodyPush::Ahead(t->Position() + Vector3{0, height * 0.5f, 0}, radius, velocity_,
                        pushStrength, GetSceneObject());

    const Vector3 flat{velocity_.x, 0, velocity_.z};
    if (dt > 0 && rotationSpeed > 0 && glm::length(flat) > 0.05f) {
        const Quaternion target = math::LookRotation(glm::normalize(flat));
        t->SetRotation(math::RotateTowards(t->Rotation(), target, rotationSpeed * dt));
    }

    if (hasDestination_ && !reachedEndOfPath_ && !isStopped &&
        ag->targetState == DT_CROWDAGENT_TARGET_VALID) {
        bool known = false;
        const float toEnd = PathEndDistance(world, known);
        // The threshold grows with the step of one frame, so a fast agent cannot step over it.
        const float threshold = std::max(endReachedDistance, glm::length(velocity_) * dt);
        if (known && toEnd <= threshold) {
            reachedEndOfPath_ = true;
            StopNow(world);
        }
    }
}

float NavAgent::PathEndDistance(NavMeshWorld& world, bool& known) const {
    known = false;
    if (crowdIndex_ < 0 || !world.GetCrowd()) return 0;
    const dtCrowdAgent* ag = world.GetCrowd()->getAgent(crowdIndex_);
    if (!ag || ag->targetState != DT_CROWDAGENT_TARGET_VALID) return 0;
    if (ag->ncorners == 0) {
        known = true;
        const float* target = ag->corridor.getTarget();
        return glm::length(Vector3(target[0] - ag->npos[0], 0, target[2] - ag->npos[2]));
    }
    if (!(ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END)) return 0;
    known = true;
    float sum = 0;
    Vector3 from{ag->npos[0], ag->npos[1], ag->npos[2]};
    for (int i = 0; i < ag->ncorners; ++i) {
        const Vector3 c{ag->cornerVerts[3 * i], ag->cornerVerts[3 * i + 1],
                        ag->cornerVerts[3 * i + 2]};
        sum += glm::length(c - from);
        from = c;
    }
    return sum;
}

float NavAgent::RemainingDistance() const {
    NavMeshWorld* world = WorldOf(*this);
    if (!world || crowdIndex_ < 0 || !world->GetCrowd() || !hasDestination_) return 0;
    if (reachedEndOfPath_) return 0;
    const dtCrowdAgent* ag = world->GetCrowd()->getAgent(crowdIndex_);
    bool known = false;
    const float near = PathEndDistance(*world, known);
    if (known) return near;
    if (!ag || ag->corridor.getPathCount() == 0)
        return PlanarDistance(GetTransform()->Position(), destination_);
    // The corners only look a few turns ahead: walk the whole corridor.
    constexpr int kMax = 256;
    float straight[kMax * 3];
    int n = 0;
    world->GetQuery()->findStraightPath(ag->npos, ag->corridor.getTarget(), ag->corridor.getPath(),
                                        ag->corridor.getPathCount(), straight, nullptr, nullptr, &n,
                                        kMax);
    float sum = 0;
    Vector3 from{ag->npos[0], ag->npos[1], ag->npos[2]};
    for (int i = 0; i < n; ++i) {
        const Vector3 c{straight[3 * i], straight[3 * i + 1], straight[3 * i + 2]};
        sum += glm::length(c - from);
        from = c;
    }
    return sum;
}

}  // namespace engine
