/*
 * Builds a hinged leaf with its collider, hinge and Door in a bare scene, then drives it by
 * physics or by calls on the objects it depends on. The tests centre on IsCanOpen, a lock that
 * collects separate requests to stay shut: one from a leaf blocked at the end of its range, one
 * from a holdable that has been carried off, one from an activator that does not show. The leaf
 * opens again once no request is left. A Runtime has to exist before the helpers create objects,
 * and the tests run one step after building a door before they check it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/Rigidbody.h"
#include "game/interactables/Activator.h"
#include "game/interactables/Door.h"
#include "game/player/HoldableObject.h"
#include "tests/game/interactables/HoldableInit.h"
#include "tests/support/Frame.h"

using namespace engine;
using namespace game;

namespace {

// A leaf 1 wide hinged at its left edge about Y, free between -90 and 90 degrees.
Door* MakeDoor(HoldableObject* holdable = nullptr) {
    SceneObject* leaf = SceneObject::Create("Leaf");
    auto* body = leaf->AddComponent<Rigidbody>();
    body->useGravity = false;
    auto* box = leaf->AddComponent<BoxCollider>();
    // The box is centred on the object, so the leaf spans x from -0.5 to 0.5; the hinge anchor
    // below sits at the first end and the pushers work near the second.
    box->size = {1, 2, 0.1f};
    auto* hinge = leaf->AddComponent<HingeJoint>();
    hinge->anchor = {-0.5f, 0, 0};
    hinge->axis = {0, 1, 0};
    hinge->useLimits = true;
    hinge->limits = {-90, 90};
    auto* door = leaf->AddComponent<Door>();
    door->rigid = body;
    door->joint = hinge;
    door->collider = box;
    door->holdable = holdable;
    return door;
}

// A kinematic box that pushes the leaf's free end.
struct Pusher {
    SceneObject* object;
    explicit Pusher(Vector3 at) {
        object = SceneObject::Create("Pusher");
        // Kinematic, so the tests place it by position and contact with the leaf does not push it
        // off its path.
        object->AddComponent<Rigidbody>()->isKinematic = true;
        object->AddComponent<BoxCollider>()->size = {0.3f, 1, 0.3f};
        object->GetTransform()->SetPosition(at);
    }
    void Move(Vector3 by) {
        object->GetTransform()->SetPosition(object->GetTransform()->Position() + by);
    }
};

void Steps(Runtime& rt, int n) {
    for (int i = 0; i < n; ++i) rt.Step(kDt);
}

using interactabletest::Init;

// `init` false: the level load has not reached it yet.
HoldableObject* MakeHoldable(bool mission, bool init = true) {
    SceneObject* o = SceneObject::Create("Key");
    o->AddComponent<Rigidbody>();
    auto* h = o->AddComponent<HoldableObject>();
    h->SetIsMission(mission);
    if (init) Init(h);
    return h;
}
}  // namespace

TEST(Door, PushedToItsLimitItFreezesWhileTouchedAndSwingsAgainOnceLeft) {
    Runtime rt;
    Door* door = MakeDoor();
    Pusher pusher({0.4f, 0, -0.3f});
    rt.Step(kDt);
    EXPECT_EQ(door->GetSceneObject()->Layer(), Door::kDoorLayer);

    // Swing the leaf's free end round the hinge until it reaches the end of its range.
    for (int i = 0; i < 240 && !door->IsDoorBlock(); ++i) {
        float a = std::min(1.6f, 0.02f * i);
        // The path is a circle of radius 0.9 round the hinge at x -0.5, with the 0.3 offset fading
        // as the cosine falls, so at a quarter turn the pusher is at about (-0.5, 0, 0.9).
        pusher.object->GetTransform()->SetPosition(
            {-0.5f + 0.9f * std::cos(a), 0, 0.9f * std::sin(a) - 0.3f * std::cos(a)});
        rt.Step(kDt);
    }
    ASSERT_TRUE(door->IsDoorBlock()) << "angle " << door->joint->Angle();
    EXPECT_GE(std::abs(door->joint->Angle()), 85.f);
    EXPECT_FALSE(door->IsCanOpen.IsAllow());
    EXPECT_TRUE(door->rigid->freezeRotationY);
    EXPECT_EQ(door->GetSceneObject()->Layer(), Door::kDoorLayer) << "blocked leaves stay on 14";

    Steps(rt, 10);  // still touched: stays blocked
    EXPECT_TRUE(door->IsDoorBlock());

    // Taken well out of reach in one jump; the steps after it let the end of the contact reach the
    // door.
    pusher.Move({5, 0, 5});
    Steps(rt, 5);
    EXPECT_FALSE(door->IsDoorBlock());
    EXPECT_TRUE(door->IsCanOpen.IsAllow());
    EXPECT_FALSE(door->rigid->freezeRotationY);
    EXPECT_TRUE(door->collidedSceneObjects.empty());
}

TEST(Door, ItsHoldableCarriedAwaySnapsTheLeafBackAndLocksItUntilInstalledOrReturned) {
    struct Case {
        const char* name;
        bool returned;  // put back by a guard, else installed at a place
    };
    for (Case c : {Case{"installed", false}, Case{"returned", true}}) {
        SCOPED_TRACE(c.name);
        // A fresh runtime for each case, so no lock request or pose carries over from the one
        // before.
        Runtime rt;
        HoldableObject* key = MakeHoldable(false);
        Door* door = MakeDoor(key);
        rt.Step(kDt);
        Transform* leaf = door->GetTransform();
        // Turned by hand so that the snap back can be seen: at 40 degrees the quaternion's w is
        // cos 20, about 0.94, well outside the tolerance round 1.
        leaf->SetEulerAngles({0, 40, 0});

        key->Hold();
        EXPECT_NEAR(leaf->LocalRotation().w, 1.f, 1e-4f) << "snapped back to its start pose";
        EXPECT_FALSE(door->IsCanOpen.IsAllow());
        EXPECT_EQ(door->GetSceneObject()->Layer(), Door::kLockedLayer);
        EXPECT_TRUE(door->rigid->freezeRotationX && door->rigid->freezeRotationZ);
        key->Release();
        key->Hold();  // a second pick-up while away adds no request
        EXPECT_EQ(door->IsCanOpen.forbidders().size(), 1u);
        key->Release();

        if (c.returned) {
            key->ReturnToStartPos();
        } else {
            HoldableObject* place = MakeHoldable(true);
            // The key counts as settled once a mission place holds it, even though it is not back
            // at its own start.
            place->SetInstalledObject(key);
        }
        EXPECT_TRUE(door->IsCanOpen.IsAllow());
        EXPECT_EQ(door->GetSceneObject()->Layer(), Door::kDoorLayer);
        EXPECT_FALSE(door->rigid->freezeRotationY);
    }
}

TEST(Door, BlockedAndCarriedAwayNeedsBothReleases) {
    Runtime rt;
    HoldableObject* key = MakeHoldable(false);
    Door* door = MakeDoor(key);
    rt.Step(kDt);
    // The block is set up by hand instead of by pushing, and no step runs afterwards, so contacts
    // play no part in the result. The door's own request and the key's are then both open, and the
    // key's return may take away just one of them.
    door->IsCanOpen.Disallow(door);  // what a block does
    door->SetIsDoorBlock(true);
    door->collidedSceneObjects.emplace_back(door->GetSceneObject());

    key->Hold();
    key->Release();
    key->ReturnToStartPos();
    EXPECT_FALSE(door->IsCanOpen.IsAllow()) << "the return lifts only its own request";
    key->ReturnToStartPos();  // a second return lifts nothing more
    EXPECT_FALSE(door->IsCanOpen.IsAllow());
}

TEST(Door, ADoorOfAMissionPlaceIsScenery) {
    Runtime rt;
    // The door's holdable is itself a mission place here, not an object to carry, which is what
    // turns the door off.
    HoldableObject* place = MakeHoldable(true);
    Door* door = MakeDoor(place);
    rt.Step(kDt);
    EXPECT_FALSE(door->IsEnabled());
    EXPECT_FALSE(door->collider->IsEnabled());
    EXPECT_TRUE(door->rigid->isKinematic);
    EXPECT_EQ(door->GetSceneObject()->Layer(), Door::kLockedLayer);
}

namespace {
// An activator that follows one mission place; it wakes before the level load reaches the
// place, as in a level template.
Activator* MakeActivatorOf(HoldableObject* place) {
    // Built detached so that activationObjects is filled before the plate enters the scene. The
    // raw pointer stays good after the move, since only the ownership passes to the scene.
    auto detached = SceneObject::CreateDetached("Plate");
    auto* a = detached->AddComponent<Activator>();
    a->activationObjects.emplace_back(place);
    std::vector<std::unique_ptr<SceneObject>> roots;
    // Filled with push_back because a unique_ptr cannot be copied out of an initializer list.
    roots.push_back(std::move(detached));
    Runtime::Current()->GetScene().AdoptRoots(std::move(roots));
    Init(place);
    return a;
}

// Pushes the leaf's free end round the hinge for a second; the angle it reached.
float PushRound(Runtime& rt, Door* door) {
    Pusher pusher({0.4f, 0, -0.3f});
    // The last angle is 0.02 * 59 = 1.18 radians, about 68 degrees, so an open leaf is pushed far
    // but kept short of its limit and does not block there.
    for (int i = 0; i < 60; ++i) {
        float a = 0.02f * i;
        pusher.object->GetTransform()->SetPosition(
            {-0.5f + 0.9f * std::cos(a), 0, 0.9f * std::sin(a) - 0.3f * std::cos(a)});
        rt.Step(kDt);
    }
    // The pusher leaves before the angle is read, so the result is where the leaf rests without
    // being held.
    pusher.Move({5, 0, 5});
    Steps(rt, 3);
    return std::abs(door->joint->Angle());
}
}  // namespace

TEST(Door, AGateStaysShutUntilItsActivatorShowsAndShutsAgainWhenItHides) {
    Runtime rt;
    // Left uninitialised on purpose: MakeActivatorOf initialises the place after the plate is in
    // the scene.
    HoldableObject* place = MakeHoldable(true, false);
    HoldableObject* crate = MakeHoldable(false);
    Activator* plate = MakeActivatorOf(place);
    Door* gate = MakeDoor();
    gate->activator = plate;
    SceneObject* bar = SceneObject::Create("Bar");
    gate->lockedLook = bar;
    rt.Step(kDt);
    ASSERT_FALSE(plate->IsShow.IsAllow()) << "the place is empty after the load";

    EXPECT_TRUE(gate->IsHeldShut());
    EXPECT_FALSE(gate->IsCanOpen.IsAllow());
    EXPECT_TRUE(bar->ActiveSelf());
    EXPECT_LT(PushRound(rt, gate), 3.f) << "a shut gate does not give way";

    place->SetInstalledObject(crate);
    EXPECT_FALSE(gate->IsHeldShut());
    EXPECT_TRUE(gate->IsCanOpen.IsAllow());
    EXPECT_FALSE(bar->ActiveSelf());
    EXPECT_GT(PushRound(rt, gate), 20.f) << "an open gate swings";

    crate->Hold();  // taking the object off its place empties the place
    EXPECT_TRUE(gate->IsHeldShut());
    EXPECT_FALSE(gate->IsCanOpen.IsAllow());
    EXPECT_TRUE(bar->ActiveSelf());
}

TEST(Door, AGateAndTheDoorsOwnBlockAreSeparateRequests) {
    Runtime rt;
    HoldableObject* place = MakeHoldable(true, false);
    Activator* plate = MakeActivatorOf(place);
    Door* gate = MakeDoor();
    gate->activator = plate;
    rt.Step(kDt);
    // Two requests are now open under different owners, the gate's own and the one for the
    // activator. Filling the place removes the second, and the gate stays locked until Allow is
    // called with the same owner that disallowed.
    gate->IsCanOpen.Disallow(gate);  // what a block at a hinge end does
    place->SetInstalledObject(MakeHoldable(false));
    EXPECT_FALSE(gate->IsCanOpen.IsAllow()) << "the activator lifts only the gate's request";
    gate->IsCanOpen.Allow(gate);
    EXPECT_TRUE(gate->IsCanOpen.IsAllow());
}
