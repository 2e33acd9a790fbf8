/*
 * Steps small scenes and compares the trigger and collision hooks that HookRecorder notes as text
 * with the expected ones. Most tests compare the whole event list, so an extra, repeated or
 * reordered hook fails as surely as an absent one. Waits are chosen so that at least one physics
 * step falls between a change and its check, since hooks follow from steps and not from the change
 * itself. Recorders are added before the first step, so that the first contact is noted too.
 */
#include <gtest/gtest.h>

#include "PhysicsTestSupport.h"
#include "engine/core/Log.h"
#include "engine/physics/Physics.h"
#include "engine/physics/SphereCollider.h"

using namespace engine;
using namespace physicstest;

namespace {

// A body that flies along +X without gravity, from x = -3.
SceneObject* MakeMover(const std::string& name, float speed, int layer = 0) {
    auto* o = MakeBox(name, {-3, 0, 0}, {0.5f, 0.5f, 0.5f}, layer);
    auto* rb = o->AddComponent<Rigidbody>();
    // Without gravity the mover stays on the line y = 0, z = 0, so its place along x follows from
    // speed and time alone.
    rb->useGravity = false;
    rb->velocity = {speed, 0, 0};
    return o;
}

}  // namespace

TEST(PhysicsContacts, BodyThroughTriggerEntersAndExitsOnceOnBothSides) {
    Runtime rt;
    auto* zone = MakeBox("Zone", {0, 0, 0}, {1, 1, 1}, 0, true);
    auto* zoneHooks = zone->AddComponent<HookRecorder>();
    auto* mover = MakeMover("Mover", 4);
    auto* moverHooks = mover->AddComponent<HookRecorder>();

    // The mover's front is 0.25 ahead of its centre and meets the zone's face at -0.5 when x =
    // -0.75, about 0.56 s in. It is clear again at x = 0.75, about 0.94 s in, so this check falls
    // between the enter and the exit.
    StepSeconds(rt, 0.75f);  // x = 0: inside
    EXPECT_EQ(zoneHooks->events, std::vector<std::string>{"TriggerEnter Mover"});
    EXPECT_EQ(moverHooks->events, std::vector<std::string>{"TriggerEnter Zone"});

    StepSeconds(rt, 1.0f);  // x = 4: well past
    EXPECT_EQ(zoneHooks->events,
              (std::vector<std::string>{"TriggerEnter Mover", "TriggerExit Mover"}));
    EXPECT_EQ(moverHooks->events,
              (std::vector<std::string>{"TriggerEnter Zone", "TriggerExit Zone"}));
    // A trigger does not stop what passes through it.
    EXPECT_NEAR(mover->GetTransform()->Position().x, 4, 0.1f);
}

TEST(PhysicsContacts, StaticTriggerMovedByItsTransformSeesStaticColliders) {
    Runtime rt;
    auto* post = MakeBox("Post", {5, 0, 0});
    auto* postHooks = post->AddComponent<HookRecorder>();
    auto* zone = MakeBox("Zone", {0, 0, 0}, {1, 1, 1}, 0, true);
    // 0.05 s makes three frames, which hold at least two physics steps of 0.02 s.
    StepSeconds(rt, 0.05f);
    EXPECT_TRUE(postHooks->events.empty());
    // Neither object has a Rigidbody, so the overlap must be found from the trigger's changed
    // transform alone.
    zone->GetTransform()->SetPosition({5, 0, 0});
    StepSeconds(rt, 0.05f);
    EXPECT_EQ(postHooks->events, std::vector<std::string>{"TriggerEnter Zone"});
}

TEST(PhysicsContacts, ChildCollidersReportToTheirObjectAndToTheBodysObject) {
    Runtime rt;
    auto* zone = MakeBox("Zone", {0, 0, 0}, {1, 1, 1}, 0, true);
    auto* body = SceneObject::Create("Body");
    body->GetTransform()->SetPosition({-3, 0, 0});
    auto* rb = body->AddComponent<Rigidbody>();
    rb->useGravity = false;
    rb->velocity = {4, 0, 0};
    auto* bodyHooks = body->AddComponent<HookRecorder>();
    auto* child = MakeBox("Child", {-3, 0, 0}, {0.5f, 0.5f, 0.5f});
    // The child has to keep its world position here. Were its -3 taken as relative to the body, it
    // would start at x = -6 and be only at -3 after 0.75 s, still outside the zone.
    child->GetTransform()->SetParent(body->GetTransform());
    auto* childHooks = child->AddComponent<HookRecorder>();
    auto* zoneHooks = zone->AddComponent<HookRecorder>();

    StepSeconds(rt, 0.75f);
    // The body's object has no collider of its own, so this event reaches it through the child's.
    EXPECT_EQ(bodyHooks->events, std::vector<std::string>{"TriggerEnter Zone"});
    EXPECT_EQ(childHooks->events, std::vector<std::string>{"TriggerEnter Zone"});
    // The zone hears of the overlap once, under the name of the object that holds the collider and
    // not that of the body.
    EXPECT_EQ(zoneHooks->events, std::vector<std::string>{"TriggerEnter Child"});
}

TEST(PhysicsContacts, LeavingTheWorldReportsExitsToTheOthers) {
    // One way of leaving the world, with a label for failure messages. The lambdas capture
    // nothing, so they convert to plain function pointers.
    struct Case {
        const char* name;
        void (*leave)(SceneObject* o);
    };
    const Case cases[] = {
        {"switched off", [](SceneObject* o) { o->SetActive(false); }},
        {"collider disabled",
         [](SceneObject* o) { o->GetComponent<BoxCollider>()->SetEnabled(false); }},
        {"destroyed", [](SceneObject* o) { Destroy(o); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own Runtime, so no object or contact of one case is left for the
        // next.
        Runtime rt;
        auto* zone = MakeBox("Zone", {0, 0, 0}, {2, 2, 2}, 0, true);
        auto* zoneHooks = zone->AddComponent<HookRecorder>();
        auto* visitor = MakeBox("Visitor", {0, 0, 0}, {0.5f, 0.5f, 0.5f});
        visitor->AddComponent<Rigidbody>()->isKinematic = true;
        StepSeconds(rt, 0.05f);
        // An exit means nothing without an enter before it, so the test stops here if the overlap
        // was not reported.
        ASSERT_EQ(zoneHooks->events, std::vector<std::string>{"TriggerEnter Visitor"});
        c.leave(visitor);
        StepSeconds(rt, 0.05f);  // a destroyed object goes at the end of the frame
        EXPECT_EQ(zoneHooks->events,
                  (std::vector<std::string>{"TriggerEnter Visitor", "TriggerExit Visitor"}));
        rt.Step(1 / 60.f);
        EXPECT_EQ(zoneHooks->Count("TriggerExit Visitor"), 1);
    }
}

TEST(PhysicsContacts, TouchingAgainAfterComingBackReportsAFreshEnter) {
    Runtime rt;
    auto* zone = MakeBox("Zone", {0, 0, 0}, {2, 2, 2}, 0, true);
    auto* zoneHooks = zone->AddComponent<HookRecorder>();
    auto* visitor = MakeBox("Visitor", {0, 0, 0}, {0.5f, 0.5f, 0.5f});
    StepSeconds(rt, 0.05f);
    visitor->SetActive(false);
    // The visitor must stay off long enough for a physics step to run. Switched off and on within
    // a frame that has none, it might never be seen to leave.
    StepSeconds(rt, 0.05f);
    visitor->SetActive(true);
    StepSeconds(rt, 0.05f);
    EXPECT_EQ(zoneHooks->events,
              (std::vector<std::string>{"TriggerEnter Visitor", "TriggerExit Visitor",
                                        "TriggerEnter Visitor"}));
}

TEST(PhysicsContacts, IgnoredLayerPairsNeitherCollideNorTrigger) {
    Runtime rt;
    // Checked before the change, so that the true below is known to come from the call. The pair 2
    // and 3 shows that ignoring one pair leaves others alone.
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(2, 2));
    Physics::IgnoreLayerCollision(2, 2);
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(2, 2));
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(2, 3));

    MakeBox("Floor", {0, -0.5f, 0}, {10, 1, 10});
    // Two bodies on layer 2 dropped onto each other: the upper falls through the lower.
    auto* lower = MakeBox("Lower", {0, 0.5f, 0}, {1, 1, 1}, 2);
    // The three falling boxes keep their rotation, so they come down flat and their resting
    // heights can be worked out from their sizes.
    lower->AddComponent<Rigidbody>()->FreezeRotation(true);
    auto* upper = MakeBox("Upper", {0, 2.5f, 0}, {1, 1, 1}, 2);
    upper->AddComponent<Rigidbody>()->FreezeRotation(true);
    auto* upperHooks = upper->AddComponent<HookRecorder>();
    // A layer-2 trigger does not see them either; a layer-3 body still lands on layer 2.
    auto* zone = MakeBox("Zone", {3, 3, 0}, {1, 1, 1}, 2, true);
    auto* zoneHooks = zone->AddComponent<HookRecorder>();
    auto* visitor = MakeBox("Visitor", {3, 3, 0}, {0.5f, 0.5f, 0.5f}, 2);
    visitor->AddComponent<Rigidbody>()->isKinematic = true;
    // Starts above the other two, which end up together with their tops at y = 1. Landing on them
    // leaves its centre at about 1.5, while falling through to the floor would leave it at 0.5.
    auto* other = MakeBox("Other", {0, 4.5f, 0}, {1, 1, 1}, 3);
    other->AddComponent<Rigidbody>()->FreezeRotation(true);

    StepSeconds(rt, 2);
    EXPECT_NEAR(lower->GetTransform()->Position().y, 0.5f, 0.05f);
    // Had the two collided, the upper box would rest at 1.5.
    EXPECT_NEAR(upper->GetTransform()->Position().y, 0.5f, 0.05f);  // inside the lower one
    EXPECT_EQ(upperHooks->Count("CollisionEnter Lower"), 0);
    EXPECT_EQ(upperHooks->Count("CollisionEnter Floor"), 1);
    EXPECT_TRUE(zoneHooks->events.empty());
    EXPECT_GT(other->GetTransform()->Position().y, 1.4f);  // resting on the pair

    // Colliding again once the pair is no longer ignored.
    Physics::IgnoreLayerCollision(2, 2, false);
    // The visitor is kinematic and has been inside the zone from the start, so the enter comes
    // from the changed layer setting and not from a movement.
    StepSeconds(rt, 0.1f);
    EXPECT_EQ(zoneHooks->Count("TriggerEnter Visitor"), 1);
}

TEST(PhysicsContacts, LandingReportsCollisionToBothSidesWithContacts) {
    Runtime rt;
    auto* floor = MakeBox("Floor", {0, -0.5f, 0}, {10, 1, 10});
    auto* floorHooks = floor->AddComponent<HookRecorder>();
    auto* ball = SceneObject::Create("Ball");
    ball->GetTransform()->SetPosition({0, 2, 0});
    ball->AddComponent<SphereCollider>()->radius = 0.5f;
    auto* rb = ball->AddComponent<Rigidbody>();
    auto* ballHooks = ball->AddComponent<HookRecorder>();
    StepSeconds(rt, 1.5f);
    // A single event after 1.5 s also shows that a ball lying on the floor does not report a new
    // enter at each step.
    EXPECT_EQ(floorHooks->events, std::vector<std::string>{"CollisionEnter Ball"});
    EXPECT_EQ(ballHooks->events, std::vector<std::string>{"CollisionEnter Floor"});
    // Asserted because the next line reads the first element, which an empty vector does not have.
    ASSERT_EQ(floorHooks->collisions.size(), 1u);
    // A reference into the recorder's own vector. A further CollisionEnter could move the
    // elements, so it is read in full before the next step runs.
    const Collision& c = floorHooks->collisions[0];
    EXPECT_EQ(c.rigidbody, rb);
    EXPECT_EQ(c.transform, ball->GetTransform());
    ASSERT_FALSE(c.contacts.empty());
    EXPECT_NEAR(c.contacts[0].point.y, 0, 0.15f);  // caught in the step it struck
    EXPECT_LT(c.contacts[0].normal.y, -0.9f);      // away from the ball, towards the floor
    ASSERT_EQ(ballHooks->collisions.size(), 1u);
    ASSERT_FALSE(ballHooks->collisions[0].contacts.empty());
    // The same contact seen from the other side has the opposite normal: each receiver gets the
    // one that points towards itself.
    EXPECT_GT(ballHooks->collisions[0].contacts[0].normal.y, 0.9f);
    // Each side is told of the other's body, and the floor has no Rigidbody.
    EXPECT_EQ(ballHooks->collisions[0].rigidbody, nullptr);
    // Lifting the ball off ends the contact.
    ball->GetTransform()->SetPosition({0, 5, 0});
    // The falling speed is cleared along with the move, so the ball starts its new fall from rest
    // and stays far above the floor for these few frames.
    rb->velocity = {0, 0, 0};
    StepSeconds(rt, 0.05f);
    EXPECT_EQ(floorHooks->Count("CollisionExit Ball"), 1);
    EXPECT_EQ(ballHooks->Count("CollisionExit Floor"), 1);
}
