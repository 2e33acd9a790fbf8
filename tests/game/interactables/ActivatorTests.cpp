/*
 * The tests check when an Activator's object is shown, depending on the holdable objects it
 * follows. Each followed object can place one forbidder in IsShow, and the object is visible only
 * while there are none. A mission place forbids while it is empty, whereas an ordinary object
 * forbids from its first pick-up until its install event is raised. The activator has to be made
 * before Init runs on the objects it follows, so the tests keep to that order. The last test
 * covers only the search that fills the list by type and distance.
 */
#include <gtest/gtest.h>

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Rigidbody.h"
#include "game/interactables/Activator.h"
#include "game/player/HoldableObject.h"
#include "game/player/HoldableObjectType.h"
#include "tests/game/interactables/HoldableInit.h"

using namespace engine;
using namespace game;

namespace {

// Init is left to the caller, because activators that follow this object must exist first.
HoldableObject* MakeHoldable(const std::string& name, bool mission) {
    SceneObject* o = SceneObject::Create(name);
    o->AddComponent<Rigidbody>();
    auto* h = o->AddComponent<HoldableObject>();
    h->SetIsMission(mission);
    return h;
}

// The activator wakes when it is made, as in a level template, before the level load runs
// Init on the objects it follows.
Activator* MakeActivator(std::vector<HoldableObject*> objects, bool active = true) {
    // The object list and the active flag are set while the object is still outside the scene. The
    // returned pointer stays valid because adopting the root moves only its ownership, not the
    // object.
    auto detached = SceneObject::CreateDetached("Activator");
    detached->SetActive(active);
    auto* a = detached->AddComponent<Activator>();
    for (HoldableObject* h : objects) a->activationObjects.emplace_back(h);
    std::vector<std::unique_ptr<SceneObject>> roots;
    roots.push_back(std::move(detached));
    Runtime::Current()->GetScene().AdoptRoots(std::move(roots));
    return a;
}

using interactabletest::Init;

bool Shown(Activator* a) {
    return a->GetSceneObject()->ActiveSelf();
}

}  // namespace

TEST(Activator, ShownOnlyWhileEveryMissionPlaceIsFilled) {
    Runtime rt;
    HoldableObject* placeA = MakeHoldable("PlaceA", true);
    HoldableObject* placeB = MakeHoldable("PlaceB", true);
    HoldableObject* crateA = MakeHoldable("CrateA", false);
    HoldableObject* crateB = MakeHoldable("CrateB", false);
    Activator* a = MakeActivator({placeA, nullptr, placeB});
    for (HoldableObject* h : {placeA, placeB, crateA, crateB}) Init(h);
    rt.Step(1 / 60.f);

    EXPECT_FALSE(Shown(a)) << "both places are empty after the load";
    // The null entry in the list is skipped, so there are two forbidders and not three.
    EXPECT_EQ(a->IsShow.forbidders().size(), 2u);
    placeA->SetInstalledObject(crateA);
    EXPECT_FALSE(Shown(a));
    placeB->SetInstalledObject(crateB);
    EXPECT_TRUE(Shown(a));
    crateA->Hold();  // taking an object off its place empties the place
    EXPECT_FALSE(Shown(a));
    placeA->SetInstalledObject(crateA);
    EXPECT_TRUE(Shown(a));
}

TEST(Activator, OrdinaryObjectHidesOnPickUpAndShowsOnlyAfterAGuardReturnsIt) {
    Runtime rt;
    HoldableObject* crate = MakeHoldable("Crate", false);
    HoldableObject* place = MakeHoldable("Place", true);
    Activator* a = MakeActivator({crate});
    Init(crate);
    Init(place);
    rt.Step(1 / 60.f);
    ASSERT_TRUE(Shown(a));

    crate->Hold();
    EXPECT_FALSE(Shown(a));
    crate->Release();
    crate->Hold();  // further pick-ups add nothing
    EXPECT_EQ(a->IsShow.forbidders().size(), 1u);
    place->SetInstalledObject(crate);
    EXPECT_FALSE(Shown(a)) << "installing at a mission place is not a return";

    crate->Hold();
    crate->Release();
    crate->ReturnToStartPos();
    crate->onInstallObject.Invoke();  // what the returning guard raises
    EXPECT_TRUE(Shown(a));

    crate->Hold();
    EXPECT_FALSE(Shown(a)) << "the return armed the pick-up listener again";
}

TEST(Activator, RepeatedReturnsDoNotStackPickUpRequests) {
    Runtime rt;
    HoldableObject* crate = MakeHoldable("Crate", false);
    Activator* a = MakeActivator({crate});
    Init(crate);
    crate->onInstallObject.Invoke();
    crate->onInstallObject.Invoke();
    crate->Hold();
    // If each return had added another pick-up listener, this one Hold would have left two
    // requests.
    EXPECT_EQ(a->IsShow.forbidders().size(), 1u);
    crate->Release();
    // The event alone lifts the request; the crate does not have to be moved back first.
    crate->onInstallObject.Invoke();
    EXPECT_TRUE(Shown(a));
}

TEST(Activator, SkipsObjectsInstalledOnStartAndNeverWakesWhenSwitchedOff) {
    Runtime rt;
    HoldableObject* fixedPlace = MakeHoldable("Fixed", true);
    // The flag has to be set before the activator is made, since it decides whether the place is
    // followed at all. This place is empty too, yet it adds no forbidder.
    fixedPlace->installedOnStart = true;
    HoldableObject* place = MakeHoldable("Place", true);
    Activator* followsFixed = MakeActivator({fixedPlace});
    Activator* sleeping = MakeActivator({place}, false);
    Init(fixedPlace);
    Init(place);
    EXPECT_TRUE(Shown(followsFixed));
    EXPECT_TRUE(followsFixed->IsShow.IsAllow());

    HoldableObject* crate = MakeHoldable("Crate", false);
    Init(crate);
    place->SetInstalledObject(crate);
    // Filling and then emptying the place would leave a forbidder on an activator that was
    // listening. The sleeping one is hidden only by its own inactive flag.
    place->SetInstalledObject(nullptr);
    EXPECT_FALSE(Shown(sleeping));
    EXPECT_TRUE(sleeping->IsShow.IsAllow()) << "a switched-off activator never subscribed";
}

TEST(Activator, GetClothestByTypeTakesTheNearestOfItsTypeOrLeavesTheListAlone) {
    Runtime rt;
    auto type = std::make_shared<HoldableObjectType>();
    // The two types differ only in being separate instances, so the match is by identity.
    auto other = std::make_shared<HoldableObjectType>();
    auto at = [&](const char* name, Vector3 p, std::shared_ptr<HoldableObjectType> t) {
        HoldableObject* h = MakeHoldable(name, false);
        h->GetTransform()->SetPosition(p);
        h->holdableType = std::move(t);
        return h;
    };
    HoldableObject* far = at("Far", {0, 0, 9}, type);
    HoldableObject* near = at("Near", {1, 50, 0}, type);  // height does not count
    HoldableObject* middle = at("Middle", {-3, 0, 0}, type);
    at("Nearest", {0.5f, 0, 0}, other);
    Activator* a = MakeActivator({});
    a->findType = type;

    a->GetClothestByType();
    ASSERT_EQ(a->activationObjects.size(), 2u);
    // Measured on the ground, the distances are 1, 3 and 9. With height counted, this object would
    // be about 50 away and the result would be the other two. The object at 0.5 is passed over for
    // its type.
    EXPECT_EQ(a->activationObjects[0].Get(), near);
    EXPECT_EQ(a->activationObjects[1].Get(), middle);

    // Only three objects have the type, so a request for four cannot be met and the earlier pair
    // stays in the list.
    a->clothestCount = 4;
    a->GetClothestByType();
    EXPECT_EQ(a->activationObjects.size(), 2u) << "too few found: unchanged";
    (void)far;
}
