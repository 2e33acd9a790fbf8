/*
 * Calls the trigger handlers of the trap and the water directly with colliders made on the spot,
 * so no physical overlap is needed. Both handlers filter by a layer mask. The trap also wants a
 * character on the collider's own object, which it knocks down before it switches itself off. The
 * water moves one shared effect to the body that entered, then its own listeners and the event bus
 * are both expected to have heard of it.
 */
#include <gtest/gtest.h>

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/ParticleSystem.h"
#include "game/core/EventManager.h"
#include "game/interactables/Trap.h"
#include "game/interactables/Water.h"
#include "game/player/Character.h"

using namespace engine;
using namespace game;

namespace {
// A layer number, not a mask; shifting makes the bit, so 1 << 8 gives 256.
constexpr int kPlayerLayer = 8;

Collider* MakeBody(const char* name, int layer, Vector3 at) {
    SceneObject* o = SceneObject::Create(name);
    o->SetLayer(layer);
    o->GetTransform()->SetPosition(at);
    return o->AddComponent<BoxCollider>();
}
}  // namespace

TEST(Trap, CatchesOnlyAStandingCharacterOnTheCollidersOwnObject) {
    Runtime rt;
    SceneObject* trapObject = SceneObject::Create("Trap");
    auto* trap = trapObject->AddComponent<Trap>();
    trap->layerMask = 1 << kPlayerLayer;
    trap->isCharacterFall = false;
    int catches = 0;
    trap->onCatch.AddListener({[&] { ++catches; }});

    // The right component on the wrong layer: 3 is not in the mask, so having a character does not
    // help.
    Collider* wrongLayer = MakeBody("Other", 3, {});
    wrongLayer->GetSceneObject()->AddComponent<Character>();
    trap->OnTriggerEnter(wrongLayer);
    Collider* child = MakeBody("Foot", kPlayerLayer, {});
    Collider* parentBody = MakeBody("Parent", kPlayerLayer, {});
    Character* parent = parentBody->GetSceneObject()->AddComponent<Character>();
    child->GetTransform()->SetParent(parentBody->GetTransform());
    trap->OnTriggerEnter(child);
    EXPECT_EQ(catches, 0);
    EXPECT_FALSE(parent->IsKnockDown()) << "a character on a parent does not count";

    Collider* walker = MakeBody("Walker", kPlayerLayer, {});
    Character* character = walker->GetSceneObject()->AddComponent<Character>();
    rt.Step(1 / 60.f);
    // Walker and trap are both at the origin, so the facing checked below can come from this
    // velocity but not from their positions.
    character->SetVelocity({0.1f, 0, 0});
    trap->OnTriggerEnter(walker);
    EXPECT_EQ(catches, 1);
    EXPECT_TRUE(character->IsKnockDown());
    EXPECT_TRUE(character->IsCanMove.IsAllow()) << "no fall: it keeps moving, slowly";
    EXPECT_FLOAT_EQ(character->MoveSpeed(), character->moveSpeed * character->knockDownMult);
    EXPECT_NEAR(glm::dot(trapObject->GetTransform()->Forward(), Vector3(1, 0, 0)), 1.f, 1e-4f);
    EXPECT_FALSE(trap->IsEnabled());

    // Enabled again and without the one-shot rule, it still ignores the knocked-down one.
    trap->disactivateAfterWork = false;
    // The trap had switched itself off after the catch. Without turning it on again, an unchanged
    // count would say nothing about the knocked-down character.
    trap->SetEnabled(true);
    trap->OnTriggerEnter(walker);
    EXPECT_EQ(catches, 1);
}

TEST(Water, EverySplashOnItsLayersMovesTheRunningEffectAndIsAnnounced) {
    Runtime rt;
    SceneObject* bus = SceneObject::Create("Bus");
    bus->AddComponent<EventManager>();
    int announced = 0;
    EventManager::Instance()->AddListener("OnWaterEnter",
                                          EventManager::PlainListener([&] { ++announced; }));

    SceneObject* effectObject = SceneObject::Create("Splash");
    auto* effect = effectObject->AddComponent<ParticleSystem>();
    // Built detached so that the effect, its offset and the mask are set before the water wakes in
    // AdoptRoots.
    auto detached = SceneObject::CreateDetached("Water");
    detached->GetTransform()->SetPosition({0, -1, 0});
    auto* water = detached->AddComponent<Water>();
    water->waterEffect = effect;
    water->waterEffectOffset = {0, 0.1f, 0};
    water->layerMask = 1 << kPlayerLayer;
    int raised = 0;
    water->onTriggerEnter.AddListener({[&] { ++raised; }});
    std::vector<std::unique_ptr<SceneObject>> roots;
    roots.push_back(std::move(detached));
    rt.GetScene().AdoptRoots(std::move(roots));
    EXPECT_FALSE(effect->isPlaying());

    water->OnTriggerEnter(MakeBody("Ignored", 2, {3, 0, 3}));
    EXPECT_EQ(raised, 0);
    EXPECT_FALSE(effect->isPlaying());

    water->OnTriggerEnter(MakeBody("First", kPlayerLayer, {1, 2, 1}));
    EXPECT_TRUE(effect->isPlaying());
    // x and z come from the body, the height from the water: -1 + 0.1 = -0.9, whatever the body's
    // own y of 2.
    EXPECT_EQ(effectObject->GetTransform()->Position(), Vector3(1, -0.9f, 1));
    // The effect is still playing from the first splash and has to move all the same.
    water->OnTriggerEnter(MakeBody("Second", kPlayerLayer, {-2, 0, 4}));
    EXPECT_EQ(effectObject->GetTransform()->Position(), Vector3(-2, -0.9f, 4));
    EXPECT_TRUE(effect->isPlaying());
    EXPECT_EQ(raised, 2);
    EXPECT_EQ(announced, 2);
}
