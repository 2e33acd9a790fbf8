/*
 * Casts rays and spheres into a small scene laid out along the Z axis and checks which colliders
 * come back, in what order and at what distance; the last test asks single shapes for nearest
 * points and bounds. The fixture builds its scene afresh for each test and runs one frame, so a
 * test may move objects without upsetting the next. Queries select by layer mask and leave
 * triggers out unless asked for them. Moved transforms are put before the queries either by
 * another frame or by an explicit sync.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "PhysicsTestSupport.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/SphereCollider.h"

using namespace engine;
using namespace physicstest;

namespace {
// Objects are given a layer index while queries take a mask with one bit per layer: Bit(4) is 16,
// and Bit(3) | Bit(4) is 24.
constexpr int Bit(int layer) {
    return 1 << layer;
}
}  // namespace

// Along +Z: a trigger at z = 1 (layer 4), a child collider of a kinematic body at z = 2
// (layer 3), a plain box at z = 4 (layer 4).
class PhysicsQueries : public ::testing::Test {
protected:
    // Members are initialised in the order they are declared, so the runtime must stay above the
    // objects created below it.
    Runtime rt;
    // Only 0.2 deep, so its near face is at z = 1 - 0.1 = 0.9, the distance the trigger case
    // expects.
    SceneObject* zone = MakeBox("Zone", {0, 0, 1}, {1, 1, 0.2f}, 4, true);
    SceneObject* body = SceneObject::Create("Body");
    SceneObject* part = MakeBox("Part", {0, 0, 2}, {1, 1, 1}, 3);
    SceneObject* wall = MakeBox("Wall", {0, 0, 4}, {1, 1, 1}, 4);
    void SetUp() override {
        body->GetTransform()->SetPosition({0, 0, 2.5f});
        body->AddComponent<Rigidbody>()->isKinematic = true;
        // Parenting keeps the part's world position: it stays at z = 2, which is 0.5 in front of
        // the body at 2.5.
        part->GetTransform()->SetParent(body->GetTransform());
        rt.Step(1 / 60.f);
    }
};

TEST_F(PhysicsQueries, RaycastReturnsTheFirstHitOfTheMask) {
    struct Case {
        int mask;
        bool hitTriggers;
        const char* collider;
        float distance;
        const char* transform;
    };
    const Case cases[] = {
        {Bit(4), false, "Wall", 3.5f, "Wall"},
        {Bit(3), false, "Part", 1.5f, "Body"},  // the body's transform, not the child's
        {Bit(3) | Bit(4), false, "Part", 1.5f, "Body"},
        {Bit(4), true, "Zone", 0.9f, "Zone"},
        {Physics::kAllLayers, false, "Part", 1.5f, "Body"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.collider);
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 10, c.mask, c.hitTriggers));
        EXPECT_EQ(hit.collider->GetSceneObject()->GetName(), c.collider);
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
        // The ray starts at the origin with a unit direction along +Z, so the hit's z equals its
        // distance.
        EXPECT_NEAR(hit.point.z, c.distance, 1e-3f);
        EXPECT_NEAR(hit.normal.z, -1, 1e-3f);
        EXPECT_EQ(hit.transform->GetSceneObject()->GetName(), c.transform);
    }
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 10, Bit(5)));
    // The wall's near face is at 4 - 0.5 = 3.5, just beyond this reach of 3.4.
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 3.4f, Bit(4)));  // too short
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, -1}, hit));
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 0}, hit));  // no direction
}

TEST_F(PhysicsQueries, RaycastAllListsEveryColliderNearestFirst) {
    auto hits = Physics::RaycastAll({0, 0, 0}, {0, 0, 1}, 10, Physics::kAllLayers, true);
    std::vector<std::string> names;
    for (auto& h : hits) names.push_back(h.collider->GetSceneObject()->GetName());
    EXPECT_EQ(names, (std::vector<std::string>{"Zone", "Part", "Wall"}));
}

TEST_F(PhysicsQueries, RaysSeeTransformsMovedSinceTheLastStep) {
    // At x = 5 the wall spans 4.5 to 5.5, clear of the ray at x = 0. The zone shares layer 4 but
    // is a trigger, so the ray finds nothing there.
    wall->GetTransform()->SetPosition({5, 0, 4});
    rt.Step(1 / 60.f);
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 10, Bit(4)));
    body->GetTransform()->SetPosition({0, 0, 6.5f});  // moved in the same frame, then synced
    Physics::SyncTransforms();
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 10, Bit(3)));
    // The child keeps its offset of -0.5 from the body: its centre is at 6 and its near face at
    // 5.5.
    EXPECT_NEAR(hit.distance, 5.5f, 1e-3f);
}

TEST_F(PhysicsQueries, OverlapSphereHonoursTheMaskAndTriggers) {
    auto names = [](const std::vector<Collider*>& cs) {
        std::vector<std::string> out;
        for (auto* c : cs) out.push_back(c->GetSceneObject()->GetName());
        return out;
    };
    // The ball reaches from z = -0.5 to 4.5, so it touches all three colliders; the mask and the
    // trigger flag decide the result. The lists are compared in order too.
    EXPECT_EQ(names(Physics::OverlapSphere({0, 0, 2}, 2.5f)),
              (std::vector<std::string>{"Part", "Wall"}));
    EXPECT_EQ(names(Physics::OverlapSphere({0, 0, 2}, 2.5f, Bit(4))),
              std::vector<std::string>{"Wall"});
    EXPECT_EQ(names(Physics::OverlapSphere({0, 0, 2}, 2.5f, Bit(4), true)),
              (std::vector<std::string>{"Zone", "Wall"}));
    EXPECT_EQ(names(Physics::OverlapSphere({0, 0, 2}, 2.5f, Bit(3))),
              std::vector<std::string>{"Part"});
    EXPECT_TRUE(Physics::OverlapSphere({0, 0, 2}, 0.3f, Bit(4)).empty());
    EXPECT_TRUE(Physics::OverlapSphere({0, 5, 0}, 1).empty());

    // A skip rule leaves out what it turns down and nothing else, a body's child included.
    auto notWall = +[](const Collider& c) { return c.GetSceneObject()->GetName() == "Wall"; };
    // A rule returns true for the collider to leave out. The plus sign turns the lambda into a
    // plain function pointer, which works only without captures.
    auto notPart = +[](const Collider& c) { return c.GetSceneObject()->GetName() == "Part"; };
    EXPECT_EQ(names(Physics::OverlapSphere({0, 0, 2}, 2.5f, Physics::kAllLayers, true, notWall)),
              (std::vector<std::string>{"Zone", "Part"}));
    EXPECT_EQ(names(Physics::OverlapSphere({0, 0, 2}, 2.5f, Physics::kAllLayers, true, notPart)),
              (std::vector<std::string>{"Zone", "Wall"}));
}

// A skip rule is asked once a frame per collider: a second query in the frame keeps its
// answers, the next frame asks again and sees what has changed.
TEST_F(PhysicsQueries, OverlapSphereAsksItsSkipRuleOnceAFrame) {
    // Static because the rule below is a plain function and cannot capture locals. Statics outlive
    // a run of the test, hence the reset before use.
    static int asked;
    static std::string skipped;
    asked = 0;
    skipped = "Wall";
    auto rule = +[](const Collider& c) {
        ++asked;
        return c.GetSceneObject()->GetName() == skipped;
    };
    auto names = [&] {
        std::vector<std::string> out;
        for (auto* c : Physics::OverlapSphere({0, 0, 2}, 2.5f, Physics::kAllLayers, true, rule))
            out.push_back(c->GetSceneObject()->GetName());
        return out;
    };
    EXPECT_EQ(names(), (std::vector<std::string>{"Zone", "Part"}));
    EXPECT_EQ(asked, 3);
    // Changed within the same frame, so the kept answers still leave out the wall and the count
    // stays at 3.
    skipped = "Part";
    EXPECT_EQ(names(), (std::vector<std::string>{"Zone", "Part"}));
    EXPECT_EQ(asked, 3);
    rt.Step(1 / 60.f);
    EXPECT_EQ(names(), (std::vector<std::string>{"Zone", "Wall"}));
    // Three colliders asked in each of two frames.
    EXPECT_EQ(asked, 6);
}

TEST_F(PhysicsQueries, SphereCastStopsWhereTheBallTouches) {
    RaycastHit hit;
    ASSERT_TRUE(Physics::SphereCast({0, 0, 0}, 0.25f, {0, 0, 1}, hit, 10, Bit(4)));
    EXPECT_EQ(hit.collider->GetSceneObject(), wall);
    // The distance is how far the ball's centre travels, 3.5 - 0.25 = 3.25, while the hit point
    // lies on the wall's face at 3.5. The mask lets the ball pass the part standing in its way.
    EXPECT_NEAR(hit.distance, 3.25f, 0.01f);
    EXPECT_NEAR(hit.point.z, 3.5f, 0.01f);
}

TEST(PhysicsShapes, ClosestPointAndBoundsFollowTheTransformAndScale) {
    Runtime rt;
    auto* crate = MakeBox("Crate", {2, 0, 0}, {1, 2, 1});
    crate->GetTransform()->SetLocalScale({2, 1, 1});
    crate->GetComponent<BoxCollider>()->center = {0, 1, 0};
    Collider* box = crate->GetComponent<BoxCollider>();
    // Box spans x 1..3, y 0..2, z -0.5..0.5.
    EXPECT_NEAR(glm::distance(box->ClosestPoint({0, 1, 0}), Vector3(1, 1, 0)), 0, 1e-4f);
    // Outside on all three axes, so each coordinate is clamped to the box and the nearest point is
    // a corner.
    EXPECT_NEAR(glm::distance(box->ClosestPoint({5, 5, 5}), Vector3(3, 2, 0.5f)), 0, 1e-4f);
    EXPECT_EQ(box->ClosestPoint({2, 1, 0}), Vector3(2, 1, 0));  // inside
    Bounds b = box->GetBounds();
    EXPECT_NEAR(b.Min().x, 1, 0.01f);
    EXPECT_NEAR(b.Max().y, 2, 0.01f);

    auto* pole = SceneObject::Create("Pole");
    auto* cap = pole->AddComponent<CapsuleCollider>();
    cap->radius = 0.5f;
    // The height includes the round ends: half of it is 2, so with a radius of 0.5 the straight
    // part runs from x = -1.5 to 1.5. The point at x = 1 below is therefore nearest to the side,
    // not to an end.
    cap->height = 4;
    cap->direction = 0;  // along X: ends at x = -2 and 2
    EXPECT_NEAR(glm::distance(cap->ClosestPoint({5, 0, 0}), Vector3(2, 0, 0)), 0, 1e-3f);
    EXPECT_NEAR(glm::distance(cap->ClosestPoint({1, 3, 0}), Vector3(1, 0.5f, 0)), 0, 1e-3f);

    auto* ball = SceneObject::Create("Ball");
    // Only Y is stretched, yet the point asked for lies along Z: scaling each axis by itself would
    // give 0.5 there instead of 1.5.
    ball->GetTransform()->SetLocalScale({1, 3, 1});
    ball->AddComponent<SphereCollider>()->radius = 0.5f;  // the largest axis scales: radius 1.5
    EXPECT_NEAR(glm::distance(ball->GetComponent<SphereCollider>()->ClosestPoint({0, 0, 4}),
                              Vector3(0, 0, 1.5f)),
                0, 1e-3f);
}
