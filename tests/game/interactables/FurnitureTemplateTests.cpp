/*
 * Loads furniture templates from the assets folder, makes copies of them and checks that the parts
 * of a copy are present and refer to each other. The copies are looked at after a simulation step,
 * so their components have had a chance to start. The water is also set into a small scene with a
 * floor and a wall, where splashes are counted through the event bus. The checks depend on the
 * template files as much as on the code, so an edit to either can fail them.
 */
#include <gtest/gtest.h>

#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/nav/NavMeshCut.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "game/core/EventManager.h"
#include "game/interactables/Activator.h"
#include "game/interactables/Door.h"
#include "game/interactables/Trap.h"
#include "game/interactables/Water.h"

using namespace engine;
using namespace game;

// The shipped furniture templates load and wire their parts to each other.
TEST(FurnitureTemplate, ShippedTemplatesBuildWiredCopies) {
    Runtime rt({.assetsDir = std::string(TIPTOE_SOURCE_DIR) + "/assets"});
    auto load = [&](const char* path) {
        auto t = rt.GetResources().Load<Template>(path);
        // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda returns a
        // pointer. The null it gives back is caught by the ASSERT below.
        EXPECT_TRUE(t) << path;
        return t ? Instantiate(t->Root()) : nullptr;
    };
    SceneObject* door = load("Interactables/Door");
    SceneObject* plate = load("Interactables/ActivatorPlate");
    SceneObject* trap = load("Interactables/Trap");
    SceneObject* water = load("Interactables/Water");
    ASSERT_TRUE(door && plate && trap && water);
    rt.Step(1 / 60.f);

    Door* d = door->GetComponentInChildren<Door>();
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->joint && d->rigid && d->collider);
    // A reference that still pointed into the template would be non-null too, so the body must be
    // the one on the copy's own leaf.
    EXPECT_EQ(d->rigid->GetSceneObject(), d->GetSceneObject());
    EXPECT_TRUE(d->joint->IsRegistered());
    EXPECT_EQ(d->GetSceneObject()->Layer(), Door::kDoorLayer);
    EXPECT_TRUE(plate->GetComponent<Activator>());
    EXPECT_TRUE(trap->GetComponent<Trap>());
    Water* w = water->GetComponent<Water>();
    ASSERT_TRUE(w && w->waterEffect);
    EXPECT_FALSE(w->waterEffect->isPlaying());
}

// The shipped gate is a door whose bar carries a navmesh cut; with no activator to wait for it
// is an ordinary door and shows no bar.
TEST(FurnitureTemplate, TheGateIsADoorWithABarThatCutsTheNavmesh) {
    Runtime rt({.assetsDir = std::string(TIPTOE_SOURCE_DIR) + "/assets"});
    auto t = rt.GetResources().Load<Template>("Interactables/Gate");
    ASSERT_TRUE(t);
    SceneObject* gate = Instantiate(t->Root());
    Door* d = gate->GetComponentInChildren<Door>();
    ASSERT_TRUE(d && d->joint && d->rigid && d->collider);
    ASSERT_TRUE(d->lockedLook);
    EXPECT_TRUE(d->lockedLook->GetComponent<NavMeshCut>());
    EXPECT_NE(d->lockedLook.Get(), d->GetSceneObject())
        << "the bar stays put while the leaf swings";
    rt.Step(1 / 60.f);
    EXPECT_FALSE(d->lockedLook->ActiveSelf());
    EXPECT_FALSE(d->IsHeldShut());
    EXPECT_TRUE(d->IsCanOpen.IsAllow());
}

// The shipped water lies in a floor between walls: it splashes for objects and characters
// that enter it, never for the floor and walls it touches from the start.
TEST(FurnitureTemplate, WaterSplashesOnlyForCharactersAndObjects) {
    Runtime rt({.assetsDir = std::string(TIPTOE_SOURCE_DIR) + "/assets"});
    auto* bus = SceneObject::Create("Bus")->AddComponent<EventManager>();
    int splashes = 0;
    // Listening begins before the water is made, so a splash at the very start is counted as well.
    bus->AddListener("OnWaterEnter", EventManager::PlainListener([&] { ++splashes; }));
    auto solid = [](const char* name, int layer, Vector3 at, Vector3 size) {
        auto* o = SceneObject::Create(name);
        o->SetLayer(layer);
        o->GetTransform()->SetPosition(at);
        o->AddComponent<BoxCollider>()->size = size;
        return o;
    };
    solid("Floor", 0, {0, -0.5f, 0}, {10, 1, 10});
    // Spans x 1.4 to 1.8 and y 0 to 0.8, so it stands on the floor, whose top is at y = 0.
    solid("Wall", 10, {1.6f, 0.4f, 0}, {0.4f, 0.8f, 4});
    auto t = rt.GetResources().Load<Template>("Interactables/Water");
    ASSERT_TRUE(t);
    Instantiate(t->Root());
    // Half a second for contacts with the floor and the wall to be reported, if there are any.
    for (int i = 0; i < 30; ++i) rt.Step(1 / 60.f);
    EXPECT_EQ(splashes, 0);

    SceneObject* crate = solid("Crate", 11, {0, 1, 0}, {0.5f, 0.5f, 0.5f});
    crate->AddComponent<Rigidbody>();
    // The crate's underside starts at 0.75 and reaches the water within this second. One splash is
    // expected, so staying in the water must not raise more.
    for (int i = 0; i < 60; ++i) rt.Step(1 / 60.f);
    EXPECT_EQ(splashes, 1);
}
