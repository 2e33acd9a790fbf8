/*
 * Checks how a walking character moves loose rigid bodies, first in a small played scene and then
 * by calling the push directly. The scene test builds a doorway, advances walker and physics
 * together at 60 steps a second, and judges the result by the walker's position and the hinge
 * angle. The direct test puts three boxes within reach and counts how many one push affects.
 */
#include <gtest/gtest.h>

#include "PhysicsTestSupport.h"
#include "engine/physics/BodyPush.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/HingeJoint.h"

using namespace engine;
using namespace physicstest;

namespace {

// A doorway in a wall along X at z = 0, its leaf hinged on the west post, and a walker 2 m to
// the south that keeps walking north.
struct Doorway {
    SceneObject* leaf;
    HingeJoint* hinge;
    CharacterController* walker;

    explicit Doorway(float pushStrength) {
        MakeBox("Floor", {0, -0.5f, 0}, {10, 1, 10});
        MakeBox("WallWest", {-3.1f, 1, 0}, {5, 2, 0.2f});
        MakeBox("WallEast", {3.1f, 1, 0}, {5, 2, 0.2f});
        leaf = MakeBox("Leaf", {0, 1, 0}, {1.1f, 2, 0.08f}, 14);
        auto* rb = leaf->AddComponent<Rigidbody>();
        rb->mass = 2;
        rb->useGravity = false;
        rb->angularDrag = 2;
        hinge = leaf->AddComponent<HingeJoint>();
        hinge->axis = {0, 1, 0};
        // The walls leave a gap from x = -0.6 to 0.6 and the leaf fills -0.55 to 0.55. The anchor
        // is therefore the leaf's west edge, so the leaf turns about its side and not its middle.
        hinge->anchor = {-0.55f, 0, 0};
        hinge->useLimits = true;
        hinge->limits.min = -90;
        hinge->limits.max = 90;
        auto* person = SceneObject::Create("Person");
        person->GetTransform()->SetPosition({0.1f, 0, -2});
        walker = person->AddComponent<CharacterController>();
        walker->radius = 0.3f;
        walker->height = 1.7f;
        walker->center = {0, 0.85f, 0};
        walker->pushStrength = pushStrength;
    }

    void Walk(Runtime& rt, float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            walker->Move({0, -0.05f, 3 / 60.f});  // 3 m/s north, pressed to the ground
            rt.Step(1 / 60.f);
        }
    }
};

}  // namespace

TEST(BodyPush, AWalkerSwingsADoorOpenAndPassesOnlyWhenItPushes) {
    struct Case {
        float strength;
        bool passes;
    } cases[] = {{0, false}, {40, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strength);
        Runtime rt;
        Doorway door(c.strength);
        door.Walk(rt, 3);
        const float z = door.walker->GetTransform()->Position().z;
        if (c.passes) {
            EXPECT_GT(z, 0.8f);
            EXPECT_GT(std::abs(door.hinge->Angle()), 45);
        } else {
            // A closed leaf has its south face at z = -0.04, so a walker of radius 0.3 is held
            // with its centre near -0.34.
            EXPECT_LT(z, -0.2f);
            EXPECT_NEAR(door.hinge->Angle(), 0, 2);
        }
    }
}

TEST(BodyPush, PushesOnlyLooseBodiesOutsideTheWalker) {
    Runtime rt;
    MakeBox("Floor", {0, -0.5f, 0}, {10, 1, 10});
    auto* self = SceneObject::Create("Self");
    auto* ownBody = MakeBox("OwnBody", {0, 1, 0.4f}, {0.3f, 0.3f, 0.3f});
    ownBody->GetTransform()->SetParent(self->GetTransform(), true);
    ownBody->AddComponent<Rigidbody>();
    auto* fixed = MakeBox("Fixed", {0.3f, 1, 0.5f}, {0.3f, 0.3f, 0.3f});
    fixed->AddComponent<Rigidbody>()->isKinematic = true;
    auto* crate = MakeBox("Crate", {-0.3f, 1, 0.5f}, {0.3f, 0.3f, 0.3f});
    crate->AddComponent<Rigidbody>()->useGravity = false;
    rt.Step(1 / 60.f);

    EXPECT_EQ(BodyPush::Ahead({0, 1, 0}, 0.4f, {0, 0, 0.01f}, 50, self), 0);  // a crawl
    EXPECT_EQ(BodyPush::Ahead({0, 1, 0}, 0.4f, {0, 0, 2}, 0, self), 0);
    // All three boxes come within 0.4 of the centre, but one is a child of self and one is
    // kinematic, so only the crate counts.
    EXPECT_EQ(BodyPush::Ahead({0, 1, 0}, 0.4f, {0, 0, 2}, 50, self), 1);
    rt.Step(1 / 30.f);
    EXPECT_GT(crate->GetComponent<Rigidbody>()->velocity.z, 0.1f);
    // The crate sits left of the path yet gains no sideways speed: the push follows the motion,
    // not the line from walker to crate.
    EXPECT_NEAR(crate->GetComponent<Rigidbody>()->velocity.x, 0, 1e-3f);
}
