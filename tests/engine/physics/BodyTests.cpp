/*
 * Builds small scenes, steps them and checks where bodies, character controllers and hinges end
 * up, then checks bad collider sizes and the names that reflection reports. A simulating test
 * declares its Runtime first, makes its objects, calls StepSeconds or Step, and compares the
 * resulting transforms within tolerances wide enough for solver error. Physics settings such as
 * gravity and ignored layer pairs are statics on Physics and not fields of the scene objects, so a
 * test that changes one affects more than its own objects.
 */
#include <gtest/gtest.h>

#include "PhysicsTestSupport.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/Template.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/SphereCollider.h"

using namespace engine;
using namespace physicstest;

TEST(PhysicsBodies, DroppedObjectLandsOnItsColliderBottomAndStaysUpright) {
    Runtime rt;
    MakeBox("Floor", {0, -0.5f, 0}, {10, 1, 10});
    // The collider sits above the object's origin, as on the game's holdable objects.
    auto* crate = MakeBox("Crate", {0.3f, 1.5f, 0}, {1, 1, 1});
    // With a height of 1 and the centre at 0.5, the box's bottom is at 0.5 - 0.5 = 0, level with
    // the object's origin. The crate therefore rests with its origin at y = 0, and not at 0.5 as a
    // centred box would.
    crate->GetComponent<BoxCollider>()->center = {0, 0.5f, 0};
    crate->GetTransform()->SetEulerAngles({0, 30, 0});
    auto* rb = crate->AddComponent<Rigidbody>();
    // Without the freeze, the impact could tip the crate, and the comparison with the 30 degree
    // yaw below would no longer test the landing alone.
    rb->FreezeRotation(true);
    StepSeconds(rt, 2);
    Vector3 p = crate->GetTransform()->Position();
    EXPECT_NEAR(p.y, 0, 0.02f);
    EXPECT_NEAR(p.x, 0.3f, 0.01f);
    EXPECT_LT(math::Angle(crate->GetTransform()->Rotation(), math::Euler(0, 30, 0)), 0.5f);
    EXPECT_NEAR(rb->velocity.y, 0, 0.05f);
}

TEST(PhysicsBodies, KinematicBodyFollowsItsTransformAndSwitchesToDynamic) {
    Runtime rt;
    MakeBox("Floor", {0, -0.5f, 0}, {10, 1, 10});
    auto* crate = MakeBox("Crate", {0, 3, 0});
    auto* rb = crate->AddComponent<Rigidbody>();
    rb->isKinematic = true;
    StepSeconds(rt, 0.5f);
    EXPECT_EQ(crate->GetTransform()->Position(), Vector3(0, 3, 0));  // no gravity on it
    crate->GetTransform()->SetPosition({1, 2, 0});
    // One frame of 1/60 s is shorter than a physics step of 0.02 s, so the ray below must find the
    // moved box even if this frame runs no step. Its top is then at 2 + 0.5 = 2.5.
    rt.Step(1 / 60.f);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({1, 5, 0}, {0, -1, 0}, hit));
    EXPECT_NEAR(hit.point.y, 2.5f, 1e-3f);
    rb->isKinematic = false;
    rb->useGravity = true;
    StepSeconds(rt, 2);
    // The box is 1 m high by default, so it rests with its centre at 0.5. Keeping x = 1 shows that
    // the body starts falling from where its transform had been put, not from where it was
    // created.
    EXPECT_NEAR(crate->GetTransform()->Position().y, 0.5f, 0.03f);
    EXPECT_NEAR(crate->GetTransform()->Position().x, 1, 0.02f);
}

TEST(PhysicsBodies, GravitySwitchAndVectorAreHonoured) {
    Runtime rt;
    auto* floating = MakeBox("Floating", {0, 0, 0});
    auto* rb = floating->AddComponent<Rigidbody>();
    rb->useGravity = false;
    StepSeconds(rt, 1);
    EXPECT_EQ(floating->GetTransform()->Position(), Vector3(0, 0, 0));
    // Saved so that the sideways gravity does not carry over into whatever runs next. It is put
    // back before the expectations are checked.
    Vector3 saved = Physics::gravity;
    Physics::gravity = {2, 0, 0};
    rb->useGravity = true;
    StepSeconds(rt, 1);
    Physics::gravity = saved;
    // One second is 50 steps of 0.02 s. Adding velocity before position at each step gives 2 *
    // 0.0004 * (50 * 51 / 2) = 1.02, slightly above the ideal 1 but within the tolerance.
    EXPECT_NEAR(floating->GetTransform()->Position().x, 1, 0.05f);  // x = a t^2 / 2
    // One step adds 2 * 0.02 = 0.04 to the velocity, more than the tolerance, so a single step too
    // many or too few fails here.
    EXPECT_NEAR(rb->velocity.x, 2, 0.01f);
}

TEST(PhysicsBodies, CharacterControllerSlidesAlongAWallAndNeverCrossesIt) {
    Runtime rt;
    MakeBox("Floor", {0, -0.5f, 0}, {20, 1, 20});
    MakeBox("Wall", {2, 1, 0}, {1, 2, 20});  // face at x = 1.5
    auto* hero = SceneObject::Create("Hero");
    hero->GetTransform()->SetPosition({0, 0, 0});
    auto* cc = hero->AddComponent<CharacterController>();
    // The wall's face at 1.5 less this radius gives 1.0, the furthest x that the controller's
    // centre may reach.
    cc->radius = 0.5f;
    cc->height = 2;
    cc->center = {0, 1, 0};
    rt.Step(1 / 60.f);
    float maxX = 0;
    for (int i = 0; i < 120; ++i) {
        // Pushed diagonally into the wall, with gravity as the game's falling component does.
        cc->Move(Vector3(0.08f, 0, 0.08f) + Physics::gravity * (1 / 60.f));
        // The largest x is taken right after each Move, so that a brief push into the wall is
        // caught even if a later move corrects it.
        maxX = std::max(maxX, hero->GetTransform()->Position().x);
        rt.Step(1 / 60.f);
    }
    Vector3 p = hero->GetTransform()->Position();
    EXPECT_LE(maxX, 1.0f + 1e-3f);
    EXPECT_GT(p.x, 0.95f);  // against the wall
    // 120 moves of 0.08 make 9.6 m along z when nothing holds the controller back. The lower bound
    // of 8 leaves room for some loss while it slides.
    EXPECT_GT(p.z, 8.0f);   // slid along it
    EXPECT_NEAR(p.y, 0, 0.02f);
    EXPECT_TRUE(cc->IsGrounded());

    // A hard shove straight into the wall, far longer than the wall is thick.
    int flags = cc->Move({5, 0, 0});
    // From x = 1 an unchecked shove would end at x = 6, beyond the wall's far face at 2.5, so a
    // test of the end position alone would let it through. The result is a set of bits, hence the
    // mask instead of an equality.
    EXPECT_TRUE(flags & CharacterController::Sides);
    EXPECT_LE(hero->GetTransform()->Position().x, 1.0f + 1e-3f);

    // Disabled, it does not move.
    cc->SetEnabled(false);
    Vector3 before = hero->GetTransform()->Position();
    // This move leads away from the wall, where the way is free, so standing still can only come
    // from the controller being disabled.
    cc->Move({-1, 0, 0});
    EXPECT_EQ(hero->GetTransform()->Position(), before);
}

TEST(PhysicsBodies, CharacterControllerIsSeenByTriggersAndStopsAtMeshes) {
    Runtime rt;
    // A mesh wall: one quad in the plane x = 1.
    auto mesh = std::make_shared<Mesh>();
    mesh->SetVertices({{1, 0, -5}, {1, 0, 5}, {1, 3, 5}, {1, 3, -5}});
    mesh->SetTriangles({0, 1, 2, 0, 2, 3});
    auto* wall = SceneObject::Create("MeshWall");
    wall->AddComponent<MeshCollider>()->mesh = mesh;
    auto* trap = MakeBox("Trap", {0.5f, 1, 0}, {0.2f, 2, 2}, 0, true);
    auto* trapHooks = trap->AddComponent<HookRecorder>();
    auto* hero = SceneObject::Create("Hero");
    auto* cc = hero->AddComponent<CharacterController>();
    cc->center = {0, 1, 0};
    for (int i = 0; i < 30; ++i) {
        cc->Move({0.1f, 0, 0});
        rt.Step(1 / 60.f);
    }
    // 30 moves of 0.1 would reach x = 3. The controller stops at 0.5, the quad's plane at 1 less
    // the default radius.
    EXPECT_NEAR(hero->GetTransform()->Position().x, 0.5f, 0.02f);
    // The trap spans x 0.4 to 0.6 and the controller comes to rest within it, so one enter is
    // expected with no exit and no repeats over the 30 frames.
    EXPECT_EQ(trapHooks->events, std::vector<std::string>{"TriggerEnter Hero"});
}

TEST(PhysicsBodies, HingeReportsItsAngleAndStopsAtItsLimits) {
    Runtime rt;
    Physics::IgnoreLayerCollision(0, 0);  // the leaf turns freely through the post
    auto* leaf = MakeBox("Leaf", {0.5f, 1, 0}, {1, 2, 0.1f});
    auto* rb = leaf->AddComponent<Rigidbody>();
    rb->useGravity = false;
    rb->angularDrag = 0;
    auto* hinge = leaf->AddComponent<HingeJoint>();
    hinge->axis = {0, 1, 0};
    // From the leaf's centre at x = 0.5 this puts the hinge line at x = 0, on the leaf's edge. No
    // connected body is set, so the edge is held at a fixed point in the world.
    hinge->anchor = {-0.5f, 0, 0};
    hinge->useLimits = true;
    hinge->limits.min = -30;
    hinge->limits.max = 60;
    rt.Step(1 / 60.f);
    EXPECT_NEAR(hinge->Angle(), 0, 0.1f);

    // Turning about +Y (yaw to the right) reads positive, and stops at the upper limit. Spun
    // about its centre, a quarter of the spin is left once the hinge holds its edge: 1 rad/s.
    rb->angularVelocity = {0, 4, 0};
    // For a leaf 1 m wide the inertia is about m/12 around its centre and m/3 around its edge,
    // which is where the quarter comes from. At 1 rad/s, half a second turns it by about 29
    // degrees, between the bounds below and short of the limit.
    StepSeconds(rt, 0.5f);
    float partway = hinge->Angle();
    EXPECT_GT(partway, 20);
    EXPECT_LT(partway, 40);
    // EulerAngles may give a yaw in 0 to 360, so DeltaAngle brings it to the signed range in which
    // the hinge reports.
    EXPECT_NEAR(partway, math::DeltaAngle(0, leaf->GetTransform()->EulerAngles().y), 1);
    // Without a limit the leaf would pass 140 degrees in this time.
    StepSeconds(rt, 2);
    EXPECT_NEAR(hinge->Angle(), 60, 3);
    // The hinge holds the leaf's edge at the anchor.
    Vector3 edge = leaf->GetTransform()->TransformPoint({-0.5f, 0, 0});
    EXPECT_NEAR(glm::distance(edge, Vector3(0, 1, 0)), 0, 0.02f);

    // A quarter of this is 3 rad/s. The way back from 60 to -30 degrees is 1.57 rad and takes
    // about half a second, so two seconds are ample to reach the lower limit.
    rb->angularVelocity = {0, -12, 0};
    StepSeconds(rt, 2);
    EXPECT_NEAR(hinge->Angle(), -30, 3);
}

TEST(PhysicsBodies, HingeToAConnectedBodyAndMotor) {
    Runtime rt;
    auto* frame = MakeBox("Frame", {0, 1, 0}, {0.1f, 2, 0.1f});
    // The hinge connects to a Rigidbody, so the frame needs one. Being kinematic, it does not give
    // way when the motor pushes against it.
    frame->AddComponent<Rigidbody>()->isKinematic = true;
    auto* leaf = MakeBox("Leaf", {0.6f, 1, 0}, {1, 2, 0.1f});
    auto* rb = leaf->AddComponent<Rigidbody>();
    rb->useGravity = false;
    auto* hinge = leaf->AddComponent<HingeJoint>();
    hinge->axis = {0, 1, 0};
    // The hinge line falls at 0.6 - 0.6 = 0, the frame's centre. The leaf's inner face stays 0.1 m
    // from it, while the frame's corners reach only 0.071 m, so the two do not touch as the leaf
    // turns.
    hinge->anchor = {-0.6f, 0, 0};
    hinge->connectedBody = frame->GetComponent<Rigidbody>();
    hinge->useMotor = true;
    hinge->motor.targetVelocity = 90;
    hinge->motor.force = 100;
    StepSeconds(rt, 0.5f);
    EXPECT_NEAR(hinge->Velocity(), 90, 5);
    // 90 degrees per second for half a second is 45. The tolerance covers the time the motor needs
    // to get up to speed.
    EXPECT_NEAR(hinge->Angle(), 45, 6);
}

TEST(PhysicsBodies, NonPositiveSizesAreClampedWithOneErrorNamingObjectAndField) {
    Runtime rt;
    LogCapture log;
    auto* flat = MakeBox("FlatCrate", {0, 0, 3}, {2, 0, 2});
    auto* ball = SceneObject::Create("NoBall");
    ball->GetTransform()->SetPosition({0, 0, -3});
    ball->AddComponent<SphereCollider>()->radius = -1;
    StepSeconds(rt, 0.1f);
    auto errors = log.Errors();
    // Six frames have run, so exactly two errors means that each bad size is reported once and not
    // in every frame.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("BoxCollider on 'FlatCrate': size.y must be positive"),
              std::string::npos);
    EXPECT_NE(errors[1].find("SphereCollider on 'NoBall': radius must be positive"),
              std::string::npos);
    // Both still take part, as very thin volumes.
    RaycastHit hit;
    EXPECT_TRUE(Physics::Raycast({0, 5, 3}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider->GetSceneObject(), flat);
    // The ray runs through the ball's very centre, since a volume this thin is easily passed by.
    EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, -1}, hit));
}

TEST(PhysicsBodies, CollidersAreRegisteredComponentsWithTheirFieldNames) {
    const char* names[] = {"BoxCollider", "SphereCollider",      "CapsuleCollider", "MeshCollider",
                           "Rigidbody",   "CharacterController", "HingeJoint"};
    for (const char* n : names) EXPECT_NE(TypeRegistry::FindComponent(n), nullptr) << n;

    // Records the name of each field that a component's Reflect passes to it and leaves the values
    // untouched.
    struct Names : FieldVisitor {
        std::vector<std::string> seen;
        void Note(std::string_view n) { seen.emplace_back(n); }
        void Leaf(std::string_view n, bool&) override { Note(n); }
        void Leaf(std::string_view n, int&) override { Note(n); }
        void Leaf(std::string_view n, float&) override { Note(n); }
        void Leaf(std::string_view n, double&) override { Note(n); }
        void Leaf(std::string_view n, std::string&) override { Note(n); }
        void Leaf(std::string_view n, Vector2&) override { Note(n); }
        void Leaf(std::string_view n, Vector3&) override { Note(n); }
        void Leaf(std::string_view n, glm::vec4&) override { Note(n); }
        void Leaf(std::string_view n, Quaternion&) override { Note(n); }
        void Leaf(std::string_view n, Color&) override { Note(n); }
        void Leaf(std::string_view n, Value&) override { Note(n); }
        void EnumField(std::string_view n, int&, const EnumInfo&) override { Note(n); }
        void RefField(std::string_view n, RefBase&, const RefKind&) override { Note(n); }
        void AssetField(std::string_view n, const AssetSlot&) override { Note(n); }
        void ListField(std::string_view n, size_t, const std::function<void(size_t)>&,
                       const std::function<void(size_t)>&) override {
            Note(n);
        }
        // The members' callback is not run, so a struct such as limits is noted under its own name
        // without a visit to its contents.
        void StructField(std::string_view n, const std::function<void()>&) override { Note(n); }
    };
    // Looks for the wanted names only. Further fields do not fail the test, but removing or
    // renaming a listed one does.
    auto has = [](Component& c, std::vector<std::string> want) {
        Names v;
        c.Reflect(v);
        for (auto& w : want)
            EXPECT_NE(std::find(v.seen.begin(), v.seen.end(), w), v.seen.end()) << w;
    };
    // These components are plain locals without a SceneObject or a Runtime, so Reflect has to work
    // on one that is not attached to anything.
    CapsuleCollider capsule;
    has(capsule, {"enabled", "isTrigger", "center", "radius", "height", "direction"});
    Rigidbody rb;
    has(rb, {"isKinematic", "useGravity", "mass", "velocity", "freezeRotationX", "freezeRotationY",
             "freezeRotationZ", "freezePositionY"});
    HingeJoint hinge;
    has(hinge, {"axis", "anchor", "useLimits", "limits", "connectedBody"});
}
