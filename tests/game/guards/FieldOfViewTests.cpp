#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Mesh.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "game/guards/FieldOfViewVisualization.h"
#include "game/player/Character.h"

using namespace engine;
using namespace game;

namespace {

constexpr int kTargetLayer = 8;
constexpr int kWallLayer = 9;

// A guard's eye at the origin looking along +Z, with a mesh to draw its cone into.
struct Eye {
    Runtime rt{{.assetsDir = std::string(TIPTOE_SOURCE_DIR) + "/assets"}};
    SceneObject* object = SceneObject::Create("Eye");
    FieldOfViewVisualization* fov = nullptr;
    std::vector<Transform*> added, removed;

    Eye() {
        object->AddComponent<MeshRenderer>();
        fov = object->AddComponent<FieldOfViewVisualization>();
        fov->viewMeshFilter = object->AddComponent<MeshFilter>();
        fov->targetMask = 1 << kTargetLayer;
        fov->obstacleMask = 1 << kWallLayer;
        fov->onAddTarget.Add({[this](Transform* t) { added.push_back(t); }});
        fov->onRemoveTarget.Add({[this](Transform* t) { removed.push_back(t); }});
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) rt.Step(1 / 60.f);
    }
    // Starts the component (first frame) and makes the physics world see every placement.
    void Begin() {
        Frames(1);
        Physics::SyncTransforms();
    }
    std::vector<Transform*> Visible() const {
        std::vector<Transform*> out;
        for (const auto& r : fov->visibleTargets) out.push_back(r.Get());
        return out;
    }
};

SceneObject* Ball(const char* name, const Vector3& at, int layer) {
    SceneObject* o = SceneObject::Create(name);
    o->GetTransform()->SetPosition(at);
    o->SetLayer(layer);
    o->AddComponent<SphereCollider>()->radius = 0.3f;
    return o;
}

SceneObject* Wall(const char* name, const Vector3& center, const Vector3& size) {
    SceneObject* o = SceneObject::Create(name);
    o->GetTransform()->SetPosition(center);
    o->SetLayer(kWallLayer);
    o->AddComponent<BoxCollider>()->size = size;
    return o;
}

}  // namespace

TEST(FieldOfView, StartsNamedMeshOnTheFilterAndSeeThroughMaterial) {
    Eye eye;
    eye.Begin();
    ASSERT_TRUE(eye.fov->viewMesh);
    EXPECT_EQ(eye.fov->viewMesh->GetName(), "View Mesh");
    EXPECT_EQ(eye.fov->viewMeshFilter->mesh, eye.fov->viewMesh);
    auto material = eye.object->GetComponent<MeshRenderer>()->sharedMaterial();
    ASSERT_TRUE(material);
    EXPECT_EQ(material->shader, "Unlit");
    EXPECT_TRUE(material->IsTransparent());
}

// What one search sees of a target straight ahead or to the side, with or without a wall.
TEST(FieldOfView, SearchSeesTargetsInsideTheSectorOrTheWallInFront) {
    enum class Expect { Target, Wall, Nothing };
    struct Case {
        const char* name;
        Vector3 target;
        bool wallBetween;
        bool targetBlocksSight;  // the target's own layer is an obstacle layer
        float extraHalfAngle;    // added to the target's exact bearing for the opening
        Expect expect;
    };
    const Vector3 side = Vector3{3, 0, 3};
    const Case cases[] = {
        {"straight ahead", {0, 0, 3}, false, false, 0, Expect::Target},
        {"exactly at half the opening", side, false, false, 0, Expect::Nothing},
        {"just inside half the opening", side, false, false, 0.01f, Expect::Target},
        {"beyond the radius", {0, 0, 6}, false, false, 0, Expect::Nothing},
        {"behind a wall", {0, 0, 3}, true, false, 0, Expect::Wall},
        {"own layer blocks sight, nothing between", {0, 0, 3}, false, true, 0, Expect::Target},
        {"own layer blocks sight, behind a wall", {0, 0, 3}, true, true, 0, Expect::Wall},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Eye eye;
        SceneObject* target = Ball("Target", c.target, kTargetLayer);
        SceneObject* wall = c.wallBetween ? Wall("Wall", {0, 0, 1.5f}, {2, 2, 0.2f}) : nullptr;
        if (c.targetBlocksSight) eye.fov->obstacleMask |= 1 << kTargetLayer;
        const bool straight = c.target.x == 0;
        // Straight-ahead cases keep the default opening; side cases put the target's bearing
        // at exactly half of it (plus the case's margin).
        if (!straight)
            eye.fov->viewAngle =
                2 * (math::Angle(math::Forward(), math::Normalized(c.target)) + c.extraHalfAngle);
        eye.Begin();
        eye.fov->FindVisibleTargets();

        std::vector<Transform*> want;
        if (c.expect == Expect::Target) want = {target->GetTransform()};
        if (c.expect == Expect::Wall) want = {wall->GetTransform()};
        EXPECT_EQ(eye.Visible(), want);
        EXPECT_EQ(eye.added, want);
        EXPECT_TRUE(eye.removed.empty());
    }
}

// Other guards are nobody's concern in a guard's eye: the player and loose objects on the same
// layers are still seen, in joining order, and a wall that hides only a guard is not reported.
TEST(FieldOfView, SearchLeavesOtherGuardsOut) {
    Eye eye;
    auto character = [](const char* name, const Vector3& at, Character::ControlType type) {
        SceneObject* o = Ball(name, at, kTargetLayer);
        o->AddComponent<Character>()->SetControlType(type);
        return o;
    };
    SceneObject* guardAhead = character("Guard", {0, 0, 2}, Character::ControlType::AI);
    SceneObject* player = character("Player", {1, 0, 3}, Character::ControlType::player);
    SceneObject* guardHidden = character("Hidden guard", {-2, 0, 3}, Character::ControlType::AI);
    Wall("Wall before the hidden guard", {-1, 0, 1.5f}, {0.6f, 2, 0.2f});
    SceneObject* crate = Ball("Crate", {-0.5f, 0, 4}, kTargetLayer);
    eye.Begin();
    eye.fov->FindVisibleTargets();

    const std::vector<Transform*> want = {player->GetTransform(), crate->GetTransform()};
    EXPECT_EQ(eye.Visible(), want);
    EXPECT_EQ(eye.added, want);
    // The guards are in the sphere and the sector: only the search leaves them out.
    const auto inSphere = Physics::OverlapSphere({0, 0, 0}, eye.fov->viewRadius, 1 << kTargetLayer);
    EXPECT_NE(std::find(inSphere.begin(), inSphere.end(), guardAhead->GetComponent<Collider>()),
              inSphere.end());
    EXPECT_NE(std::find(inSphere.begin(), inSphere.end(), guardHidden->GetComponent<Collider>()),
              inSphere.end());
}

TEST(FieldOfView, RoutineReportsEachArrivalAndDepartureOnce) {
    Eye eye;
    SceneObject* target = Ball("Target", {0, 0, 3}, kTargetLayer);
    SceneObject* wall = Wall("Wall", {0, 0, 1.5f}, {2, 2, 0.2f});
    wall->SetActive(false);
    eye.Begin();
    Transform* t = target->GetTransform();

    eye.Frames(6);  // 0.1 s: the first search comes 0.2 s after start
    EXPECT_TRUE(eye.added.empty());
    eye.Frames(60);  // five more searches with the target in sight
    EXPECT_EQ(eye.added, std::vector<Transform*>{t});
    EXPECT_EQ(eye.Visible(), std::vector<Transform*>{t});

    // A wall slides in: the target goes, the wall comes.
    wall->SetActive(true);
    eye.Frames(30);
    EXPECT_EQ(eye.removed, std::vector<Transform*>{t});
    EXPECT_EQ(eye.added, (std::vector<Transform*>{t, wall->GetTransform()}));

    // Everything leaves: the wall is reported gone once, nothing else.
    wall->SetActive(false);
    t->SetPosition({0, 0, -3});
    eye.Frames(60);
    EXPECT_EQ(eye.removed, (std::vector<Transform*>{t, wall->GetTransform()}));
    EXPECT_EQ(eye.added.size(), 2u);
    EXPECT_TRUE(eye.Visible().empty());
}

// Without obstacles the cone is the plain fan: stepCount + 1 rim points at viewRadius.
TEST(FieldOfView, ConeWithoutObstaclesIsTheExactFan) {
    struct Case {
        float viewAngle, meshResolution, yaw;
        int steps;
    };
    const Case cases[] = {
        {90, 1, 0, 90},     {90, 1, 30, 90},
        {60, 0.1f, -45, 6}, {5, 0.5f, 0, 2},  // 2.5 rays round to the even neighbour
        {0.4f, 1, 0, 0},                      // too narrow for one ray: nothing is drawn
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("angle " + std::to_string(c.viewAngle) + " res " +
                     std::to_string(c.meshResolution) + " yaw " + std::to_string(c.yaw));
        Eye eye;
        eye.fov->viewAngle = c.viewAngle;
        eye.fov->meshResolution = c.meshResolution;
        eye.object->GetTransform()->SetPosition({1, 0, 2});
        eye.object->GetTransform()->SetEulerAngles({0, c.yaw, 0});
        eye.Begin();
        const Mesh& mesh = *eye.fov->viewMesh;
        if (c.steps == 0) {
            EXPECT_TRUE(mesh.vertices.empty());
            EXPECT_TRUE(mesh.Triangles().empty());
            continue;
        }
        ASSERT_EQ(mesh.vertices.size(), static_cast<size_t>(c.steps) + 2);
        ASSERT_EQ(mesh.Triangles().size(), static_cast<size_t>(c.steps) * 3);
        EXPECT_EQ(mesh.vertices[0], Vector3(0, 0, 0));
        const float step = c.viewAngle / c.steps;
        for (int i = 0; i <= c.steps; ++i) {
            // Local bearing of ray i, pushed forward by the cut-away distance.
            const float a = (-c.viewAngle / 2 + step * i) * math::kDeg2Rad;
            const Vector3 want = Vector3{std::sin(a), 0, std::cos(a)} * 5.f + Vector3{0, 0, 0.1f};
            EXPECT_NEAR(mesh.vertices[i + 1].x, want.x, 1e-3f) << i;
            EXPECT_NEAR(mesh.vertices[i + 1].y, 0, 1e-3f) << i;
            EXPECT_NEAR(mesh.vertices[i + 1].z, want.z, 1e-3f) << i;
        }
        for (int k = 0; k < c.steps; ++k) {
            EXPECT_EQ(mesh.Triangles()[3 * k], 0u);
            EXPECT_EQ(mesh.Triangles()[3 * k + 1], static_cast<uint32_t>(k + 1));
            EXPECT_EQ(mesh.Triangles()[3 * k + 2], static_cast<uint32_t>(k + 2));
        }
    }
}

// Two walls at different depths: the rays at -15 and -5 degrees end on the far one, those at
// 5 and 15 on the near one. Whether the jump between -5 and 5 is an edge depends on the
// threshold: a difference of exactly edgeDstThreshold is not.
TEST(FieldOfView, EdgeOnlyBeyondTheDistanceThreshold) {
    auto build = [](Eye& eye) {
        Wall("Far", {-1.6f, 0, 4.5f}, {3, 2, 1});      // front face z = 4, x up to -0.1
        Wall("Near", {1.45f, 0, 2.5f}, {3.1f, 2, 1});  // front face z = 2, x from -0.1
        eye.fov->viewAngle = 30;
        eye.fov->meshResolution = 0.1f;
        eye.fov->viewRadius = 10;
        eye.Begin();
    };
    float jump = 0;
    {
        Eye probe;
        build(probe);
        // The bearings of cone rays 1 and 2, computed as the cone computes them.
        const float yaw = probe.object->GetTransform()->EulerAngles().y;
        const ViewCastInfo far = probe.fov->ViewCast(yaw - 30 * 0.5f + 10.f * 1);
        const ViewCastInfo near = probe.fov->ViewCast(yaw - 30 * 0.5f + 10.f * 2);
        ASSERT_TRUE(near.hit && far.hit);
        EXPECT_NEAR(far.dst, 4 / std::cos(5 * math::kDeg2Rad), 1e-3f);
        EXPECT_NEAR(near.dst, 2 / std::cos(5 * math::kDeg2Rad), 1e-3f);
        jump = std::abs(far.dst - near.dst);
    }
    struct Case {
        const char* name;
        float threshold;
        size_t rimPoints;
    };
    const Case cases[] = {
        {"exactly the jump", jump, 4},
        {"just under the jump", std::nextafter(jump, 0.f), 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Eye eye;
        eye.fov->edgeDstThreshold = c.threshold;
        build(eye);
        const Mesh& mesh = *eye.fov->viewMesh;
        ASSERT_EQ(mesh.vertices.size(), c.rimPoints + 1);
        if (c.rimPoints == 6) {
            // Between rays 1 and 2: the last bisection on the far wall, then the first on the
            // near one, both close to where the walls meet.
            const Vector3 a = mesh.vertices[3] - Vector3{0, 0, 0.1f};
            const Vector3 b = mesh.vertices[4] - Vector3{0, 0, 0.1f};
            EXPECT_NEAR(a.z, 4, 0.02f);
            EXPECT_NEAR(b.z, 2, 0.02f);
            EXPECT_LT(a.x, -0.1f);
            EXPECT_GT(a.x, -0.35f);
            EXPECT_GT(b.x, -0.1f);
            EXPECT_LT(b.x, 0);
        }
    }
}

// A cone that ends on one wall is drawn with one triangle per straight stretch of its rim; the
// fan keeps every rim point and covers exactly the area the ray fan encloses.
TEST(FieldOfView, RimOnOneWallIsOneTrianglePerStraightStretch) {
    struct Case {
        const char* name;
        std::function<void()> build;
        size_t triangles;
    };
    const Case cases[] = {
        {"a wall across the whole view",
         [] {
             Wall("Across", {0, 0, 3.5f}, {20, 2, 1});
         },
         1},
        {"a crate's corner in the middle",
         [] {
             Wall("Back", {0, 0, 4.5f}, {20, 2, 1});
             Wall("Crate", {0, 0, 2.5f}, {1, 2, 1})->GetTransform()->SetEulerAngles({0, 45, 0});
         },
         0},  // more than one, fewer than the rays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Eye eye;
        c.build();
        eye.fov->viewRadius = 10;
        eye.Begin();
        const Mesh& mesh = *eye.fov->viewMesh;
        const auto& tris = mesh.Triangles();
        ASSERT_GE(mesh.vertices.size(), 92u) << "every ray's point stays";
        if (c.triangles)
            EXPECT_EQ(tris.size() / 3, c.triangles);
        else
            EXPECT_LT(tris.size() / 3, 30u);
        EXPECT_GT(tris.size() / 3, 0u);
        // Twice the area of a triangle on the ground plane.
        auto area2 = [&](std::uint32_t a, std::uint32_t b, std::uint32_t d) {
            const Vector3 u = mesh.vertices[b] - mesh.vertices[a];
            const Vector3 v = mesh.vertices[d] - mesh.vertices[a];
            return std::abs(u.x * v.z - u.z * v.x);
        };
        float drawn = 0, fan = 0;
        for (size_t i = 0; i + 2 < tris.size(); i += 3) {
            EXPECT_EQ(tris[i], 0u);
            drawn += area2(tris[i], tris[i + 1], tris[i + 2]);
        }
        for (std::uint32_t k = 1; k + 1 < mesh.vertices.size(); ++k) fan += area2(0, k, k + 1);
        EXPECT_NEAR(drawn, fan, 1e-3f * fan);
    }
}

TEST(FieldOfView, EdgeSearchNarrowsOnlyTheSideItFinds) {
    Eye eye;
    Wall("Left", {-1.75f, 0, 3}, {4.5f, 2, 1});  // front face z = 2.5, x up to 0.5
    eye.fov->viewRadius = 10;
    eye.Begin();
    const ViewCastInfo left = eye.fov->ViewCast(-20);
    const ViewCastInfo right = eye.fov->ViewCast(20);
    ASSERT_TRUE(left.hit);
    ASSERT_FALSE(right.hit);

    // Bisections at 0 and 10 degrees still meet the wall, 15 and 12.5 pass its end.
    const EdgeInfo edge = eye.fov->FindEdge(left, right);
    EXPECT_NEAR(edge.pointA.z, 2.5f, 1e-3f);
    EXPECT_NEAR(edge.pointA.x, 2.5f * std::tan(10 * math::kDeg2Rad), 1e-3f);
    EXPECT_NEAR(edge.pointB.x, 10 * std::sin(12.5f * math::kDeg2Rad), 1e-3f);
    EXPECT_NEAR(math::Magnitude(edge.pointB), 10, 1e-3f);

    // Both ends on the wall with no edge between them: the far side is never narrowed.
    const EdgeInfo none = eye.fov->FindEdge(eye.fov->ViewCast(-30), eye.fov->ViewCast(-10));
    EXPECT_EQ(none.pointB, Vector3(0, 0, 0));
    EXPECT_NEAR(none.pointA.z, 2.5f, 1e-3f);
}

TEST(FieldOfView, TargetDestroyedInSightIsDroppedWithoutAReport) {
    Eye eye;
    SceneObject* target = Ball("Target", {0, 0, 3}, kTargetLayer);
    eye.Begin();
    eye.fov->FindVisibleTargets();
    ASSERT_EQ(eye.added.size(), 1u);

    engine::Destroy(target);
    eye.Frames(1);
    eye.fov->FindVisibleTargets();
    EXPECT_TRUE(eye.Visible().empty());
    EXPECT_TRUE(eye.removed.empty());
}

namespace {

// Distance from p to the nearest point of the polyline through `line`.
float DistanceToPolyline(const Vector3& p, const std::vector<Vector3>& line) {
    float best = std::numeric_limits<float>::infinity();
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        const Vector3 a = line[i], ab = line[i + 1] - a;
        const float len2 = glm::dot(ab, ab);
        const float t = len2 > 0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.f, 1.f) : 0.f;
        best = std::min(best, math::Magnitude(p - (a + ab * t)));
    }
    return best;
}

}  // namespace

// Rays that end on one flat face are not bisected: the cone keeps its outline (every point of
// either outline lies on the other) with fewer points, while corners, jumps between two walls
// and the ends of walls are still refined.
TEST(FieldOfView, FlatFacesNeedNoEdgeSearchAndKeepTheOutline) {
    struct Case {
        const char* name;
        std::function<void()> build;
        bool fewerPoints;
    };
    const Case cases[] = {
        {"a long wall seen at a slant",
         [] {
             Wall("Slant", {1, 0, 6}, {14, 2, 0.5f})->GetTransform()->SetEulerAngles({0, 55, 0});
         },
         true},
        {"the corner of a turned crate",
         [] {
             Wall("Crate", {0, 0, 5}, {3, 2, 3})->GetTransform()->SetEulerAngles({0, 45, 0});
         },
         false},
        {"two walls at two depths with a gap",
         [] {
             Wall("Near", {-2.5f, 0, 3}, {3, 2, 0.5f});
             Wall("Far", {2.5f, 0, 8}, {4, 2, 0.5f})->GetTransform()->SetEulerAngles({0, -30, 0});
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Vector3> outline[2];
        for (int merge = 0; merge < 2; ++merge) {
            Eye eye;
            c.build();
            eye.fov->viewRadius = 12;
            eye.fov->viewAngle = 100;
            eye.fov->meshResolution = 0.5f;
            eye.fov->edgeDstThreshold = 0.25f;
            eye.fov->mergeFlatEdges = merge == 1;
            eye.Begin();
            const Mesh& mesh = *eye.fov->viewMesh;
            ASSERT_GT(mesh.vertices.size(), 2u);
            outline[merge].assign(mesh.vertices.begin() + 1, mesh.vertices.end());
        }
        const auto& [exhaustive, merged] = outline;
        for (const Vector3& p : exhaustive)
            EXPECT_LT(DistanceToPolyline(p, merged), 0.01f) << p.x << ", " << p.z;
        for (const Vector3& p : merged)
            EXPECT_LT(DistanceToPolyline(p, exhaustive), 0.01f) << p.x << ", " << p.z;
        const size_t fan = 51;  // 50 steps of 2 degrees
        if (c.fewerPoints) {
            EXPECT_LT(merged.size() + 10, exhaustive.size());
        } else {
            EXPECT_LE(merged.size(), exhaustive.size());
            EXPECT_GT(merged.size(), fan) << "the ends of the walls are still refined";
        }
    }
}
