#pragma once

// A guard's eye. Every 0.2 s it looks for targets inside the sector in front of the guard
// (radius viewRadius, opening viewAngle), keeps them in visibleTargets and reports each one
// that comes into or goes out of sight. After all updates it rebuilds the view cone (when the
// guard moved or turned, at most 30 times a second): a fan of triangles whose outline follows
// rays cast against obstacles, so walls cut it; rim points in one straight line share a
// triangle.

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Delegate.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/physics/Physics.h"
#include "game/guards/ViewCastInfo.h"

namespace engine {
class Mesh;
class MeshFilter;
class Transform;
}  // namespace engine

namespace game {

class FieldOfViewVisualization : public engine::Behaviour {
public:
    float viewRadius = 5;
    // Full opening in degrees, centred on the object's forward direction.
    float viewAngle = 90;
    int targetMask = 0;
    int obstacleMask = 0;
    // Cone rays per degree of viewAngle.
    float meshResolution = 1;
    int edgeResolveIterations = 4;
    float edgeDstThreshold = 5;
    // Pushes every cone vertex but the apex along the local forward axis.
    float maskCutawayDst = 0.1f;
    engine::Ref<engine::MeshFilter> viewMeshFilter;
    // Two neighbouring rays that end on the same flat face of one collider have nothing but
    // that face between them: no edge is searched there, which saves the bisection rays and
    // leaves the outline as it was (the skipped points would lie on the line between the two).
    // Off, every distance jump is bisected.
    bool mergeFlatEdges = true;

    // Seen at the last search, no duplicates, in the order found.
    std::vector<engine::Ref<engine::Transform>> visibleTargets;
    std::shared_ptr<engine::Mesh> viewMesh;
    engine::CallbackList<engine::Transform*> onAddTarget;
    engine::CallbackList<engine::Transform*> onRemoveTarget;

    // Waits `delay` seconds, searches, and again, for as long as the object is active.
    engine::Routine FindTargetsWithDelay(float delay);
    void FindVisibleTargets();
    // Rebuilds viewMesh from this frame's rays.
    void DrawFieldOfView();
    ViewCastInfo ViewCast(float globalAngle) const;
    // What a ray from `origin` along `dir` (at `globalAngle`) shows, `hit` being its cast.
    ViewCastInfo Seen(const engine::Vector3& origin, const engine::Vector3& dir, float globalAngle,
                      const engine::RaycastHit* hit) const;
    EdgeInfo FindEdge(const ViewCastInfo& minViewCast, const ViewCastInfo& maxViewCast) const;
    // Unit direction on the ground plane for a yaw in degrees (added to the own yaw unless
    // global).
    engine::Vector3 DirFromAngle(float angleInDegrees, bool angleIsGlobal) const;
    // Whether a transform is in visibleTargets.
    bool IsVisible(const engine::Transform* t) const;

    void Reflect(engine::FieldVisitor& v) override;
    void Start() override;
    void LateUpdate() override;

private:
    std::vector<engine::Vector3> viewPoints_;
    // The fan's rays, cast together each redraw (kept so that a redraw allocates nothing).
    std::vector<float> fanAngles_;
    std::vector<engine::Vector3> fanDirections_;
    std::vector<engine::RaycastHit> fanHits_;
    bool hasDrawn_ = false;
    double lastDrawTime_ = 0;
    engine::Vector3 lastDrawPosition_{0, 0, 0};
    engine::Quaternion lastDrawRotation_{1, 0, 0, 0};
};

}  // namespace game
