#include <gtest/gtest.h>

#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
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
    EXPECT_EQ(d->rigid->GetSceneObject(), d->GetSceneObject());
    EXPECT_TRUE(d->joint->IsRegistered());
    EXPECT_EQ(d->GetSceneObject()->Layer(), Door::kDoorLayer);
    EXPECT_TRUE(plate->GetComponent<Activator>());
    EXPECT_TRUE(trap->GetComponent<Trap>());
    Water* w = water->GetComponent<Water>();
    ASSERT_TRUE(w && w->waterEffect);
    EXPECT_FALSE(w->waterEffect->isPlaying());
}
