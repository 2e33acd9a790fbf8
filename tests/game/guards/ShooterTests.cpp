/*
 * Fires real shots in a stepped runtime and checks the shooter's states, the bullet's flight and
 * what a hit does. MakeRig needs a live Runtime, and the first step after it lets the shooter's
 * start run, so the tests step once before they shoot. From there a shot goes from Shoot through
 * the aiming turn to the fire clip's event, which releases a pooled bullet and starts the reload.
 * Spent bullets stay in the gun's pool as inactive objects, which is how the tests can still
 * inspect them afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorOverrideController.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/ParticleSystem.h"
#include "game/guards/Bullet.h"
#include "game/guards/Gun.h"
#include "game/guards/Shooter.h"
#include "game/player/AnimatorEventReceiver.h"
#include "game/player/Character.h"
#include "tests/game/guards/GuardSteps.h"

using namespace engine;
using namespace game;

namespace {

const std::string kShooterAssets = std::string(TIPTOE_FIXTURES) + "/guards";
constexpr int kWallLayer = 9;

// Plain pointers without ownership: the scene holds the objects, so a Rig must not be used after
// the Runtime it was made in is gone.
struct Rig {
    SceneObject* guard;
    Character* guardCharacter;
    Shooter* shooter;
    Animator* animator;
    AnimatorEventReceiver* receiver;
    Gun* gun;
    Transform* barrel;
    Character* victim;
    SceneObject* effectTemplate;
};

// A shooting guard at the origin facing +X, its gun's barrel 1.5 up, and a victim standing
// still 4 units ahead along +Z. Bullets: a small trigger sphere on a rigid body, pooled by the gun.
Rig MakeRig(int hitLayers = 0) {
    Rig r{};
    auto* bulletTemplate = SceneObject::Create("BulletTemplate");
    // The template stays inactive; the tests look at the gun's pool entries, not at this object.
    bulletTemplate->SetActive(false);
    auto* body = bulletTemplate->AddComponent<Rigidbody>();
    bulletTemplate->AddComponent<SphereCollider>()->radius = 0.1f;
    bulletTemplate->GetComponent<SphereCollider>()->isTrigger = true;
    auto* bullet = bulletTemplate->AddComponent<Bullet>();
    bullet->rigidbody = body;
    // A bit mask, not a layer number: layer 9 is passed as 1 << 9 = 512. The default 0 selects no
    // layer.
    bullet->hitLayers = hitLayers;
    r.effectTemplate = SceneObject::Create("HitEffectTemplate");
    r.effectTemplate->SetActive(false);
    bullet->collisionEffect.pooledObject = r.effectTemplate->AddComponent<ParticleSystem>();
    bullet->collisionEffect.startPoolSize = 1;

    // Built detached and adopted whole, as a template is: every part is in place when the
    // first one wakes.
    auto guard = SceneObject::CreateDetached("Guard");
    r.guard = guard.get();
    // A yaw of 90 degrees turns the default +Z facing to +X, so the guard has a quarter turn to
    // make before it faces the victim at yaw 0.
    r.guard->GetTransform()->SetRotation(math::Euler(0, 90, 0));
    r.guardCharacter = r.guard->AddComponent<Character>();
    // The animation events reach the receiver on the animator's own object.
    auto model = SceneObject::CreateDetached("Body");
    r.animator = model->AddComponent<Animator>();
    r.animator->runtimeAnimatorController =
        Resources::Load<RuntimeAnimatorController>("Shooter/Rifle");
    r.receiver = model->AddComponent<AnimatorEventReceiver>();
    auto gunObject = SceneObject::CreateDetached("Gun");
    r.gun = gunObject->AddComponent<Gun>();
    auto barrel = SceneObject::CreateDetached("Barrel");
    r.barrel = barrel->GetTransform();
    // Straight above the guard's pivot, so the aiming turn does not move the muzzle sideways and a
    // shot at the victim stays on x = 0.
    r.barrel->SetLocalPosition({0, 1.5f, 0});
    r.gun->barrel = r.barrel;
    r.gun->bulletsPool.pooledObject = bullet;
    r.gun->bulletsPool.startPoolSize = 1;
    r.shooter = r.guard->AddComponent<Shooter>();
    r.shooter->character = r.guardCharacter;
    r.shooter->animator = r.animator;
    r.shooter->receiver = r.receiver;
    r.shooter->gun = r.gun;
    gunObject->AdoptChild(std::move(barrel));
    r.guard->AdoptChild(std::move(model));
    r.guard->AdoptChild(std::move(gunObject));
    // Moving the unique_ptr hands over ownership but leaves the object where it is, so the
    // pointers already stored in r stay valid.
    std::vector<std::unique_ptr<SceneObject>> roots;
    roots.push_back(std::move(guard));
    Runtime::Current()->GetScene().AdoptRoots(std::move(roots));

    auto* victim = SceneObject::Create("Player");
    victim->GetTransform()->SetPosition({0, 0, 4});
    r.victim = victim->AddComponent<Character>();
    r.victim->controlType = Character::ControlType::player;
    return r;
}

using guardtest::StepFor;
using guardtest::Yaw;

// The gun's bullets that are out now.
int Flying(const Rig& r) {
    // Counts active entries, since the pool also holds bullets that are waiting or spent; empty
    // handles are skipped.
    int n = 0;
    for (auto& b : r.gun->bulletsPool.PooledObjects)
        if (b && b->GetSceneObject()->ActiveSelf()) ++n;
    return n;
}

// The tests fire one shot per rig from a pool that starts with one bullet, so entry 0 is the
// bullet that was fired. Null if the pool is still empty.
Bullet* FirstBullet(const Rig& r) {
    return r.gun->bulletsPool.PooledObjects.empty() ? nullptr
                                                    : r.gun->bulletsPool.PooledObjects[0].Get();
}

}  // namespace

TEST(Shooter, AimsFiresAndReloads) {
    Runtime rt({.assetsDir = kShooterAssets});
    Rig r = MakeRig();
    rt.Step(kDt);
    EXPECT_TRUE(r.animator->GetBool("Rifle"));
    EXPECT_TRUE(r.shooter->IsCanShoot());

    r.shooter->Shoot(r.victim);
    EXPECT_TRUE(r.shooter->IsShooting());
    EXPECT_FALSE(r.guardCharacter->IsCanRotate.IsAllow());
    EXPECT_TRUE(r.animator->GetBool("Aiming"));
    Character* other = SceneObject::Create("Other")->AddComponent<Character>();
    r.shooter->Shoot(other);  // ignored while aiming
    EXPECT_EQ(r.shooter->Victim(), r.victim);

    // The linear aiming curve turns the guard from +X to the victim at +Z over a second.
    StepFor(rt, 0.5f);
    // Half of the one-second turn from 90 to 0 degrees. At 90 degrees per second the tolerance of
    // 3 allows for about a thirtieth of a second of frame timing.
    EXPECT_NEAR(Yaw(r.guard->GetTransform()), 45, 3);
    // Brings the total to 1.05 s: past the end of aiming at 1 s, but short of the fire event 0.1 s
    // later, so no bullet may be out yet.
    StepFor(rt, 0.55f);
    EXPECT_NEAR(Yaw(r.guard->GetTransform()), 0, 1e-2f);
    EXPECT_FALSE(r.animator->GetBool("Aiming"));
    EXPECT_TRUE(r.shooter->IsShooting());  // until the fire animation's event comes
    EXPECT_FALSE(r.guardCharacter->IsCanRotate.IsAllow());
    EXPECT_EQ(Flying(r), 0);

    // The fire clip's event, 0.1 s in; the bullet leaves at the end of that same frame.
    int frames = 0;
    while (r.shooter->IsShooting() && frames++ < 60) {
        rt.Step(kDt);
        EXPECT_EQ(Flying(r), r.shooter->IsShooting() ? 0 : 1);
    }
    EXPECT_FALSE(r.shooter->IsShooting());
    EXPECT_TRUE(r.shooter->IsReloading());
    EXPECT_TRUE(r.guardCharacter->IsCanRotate.IsAllow());
    EXPECT_TRUE(r.animator->GetBool("Reloading"));
    ASSERT_EQ(Flying(r), 1);
    EXPECT_EQ(FirstBullet(r)->shooter.Get(), r.shooter);

    r.shooter->Shoot(r.victim);  // ignored while reloading
    EXPECT_FALSE(r.shooter->IsShooting());
    // Together with the next wait this brackets the reload: still running after 2.7 s, finished by
    // 3.0 s.
    StepFor(rt, 2.7f);
    EXPECT_TRUE(r.shooter->IsReloading());
    StepFor(rt, 0.3f);
    EXPECT_TRUE(r.shooter->IsCanShoot());
    EXPECT_FALSE(r.animator->GetBool("Reloading"));

    r.receiver->InvokeEvent("Fire");  // no shot in progress: nothing
    EXPECT_FALSE(r.shooter->IsReloading());
}

TEST(Bullet, FliesStraightToAStillVictimWhateverItsHeight) {
    // Turning gradually (useLerp) starts slow from rest but keeps the same straight line.
    for (bool useLerp : {false, true}) {
        SCOPED_TRACE(useLerp);
        Runtime rt({.assetsDir = kShooterAssets});
        Rig r = MakeRig();
        r.gun->bulletsPool.pooledObject->useLerp = useLerp;
        rt.Step(kDt);
        r.shooter->Shoot(r.victim);
        // Stops on the very step that releases the bullet. One more step would move it off the
        // barrel and break the position check below.
        for (int i = 0; i < 120 && r.shooter->IsShooting(); ++i) rt.Step(kDt);
        Bullet* bullet = FirstBullet(r);
        ASSERT_TRUE(bullet && bullet->GetSceneObject()->ActiveSelf());
        EXPECT_NEAR(glm::distance(bullet->GetTransform()->Position(), r.barrel->Position()), 0,
                    1e-4f);

        // 4 units at 5 per second, in a straight line at the barrel's height.
        int frames = 0;
        // When the bullet goes inactive the && skips the increment, so frames is exactly the
        // number of steps flown; 120 caps a bullet that never lands.
        while (bullet->GetSceneObject()->ActiveSelf() && frames++ < 120) {
            rt.Step(kDt);
            const Vector3 p = bullet->GetTransform()->Position();
            EXPECT_NEAR(p.x, 0, 1e-3f);
            // The victim's position is at y = 0, so a bullet aimed straight at it would sink on
            // the way; a constant 1.5 shows that the height difference is ignored.
            EXPECT_NEAR(p.y, 1.5f, 1e-3f);
        }
        EXPECT_FALSE(bullet->GetSceneObject()->ActiveSelf());
        EXPECT_NEAR(frames * kDt, 0.8f, 0.1f);
        EXPECT_TRUE(r.victim->IsKnockDown());
        EXPECT_FALSE(r.guardCharacter->IsKnockDown());
    }
}

TEST(Bullet, TriggerContactsOnHitLayersSpendIt) {
    struct Case {
        const char* name;
        int hitLayers;
        bool spentOnWall;
    } cases[] = {
        {"wall on a hit layer", 1 << kWallLayer, true},
        {"wall on another layer", 1 << (kWallLayer + 1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Runtime rt({.assetsDir = kShooterAssets});
        Rig r = MakeRig(c.hitLayers);
        auto* wall = SceneObject::Create("Wall");
        wall->SetLayer(kWallLayer);
        // Halfway to the victim and across the whole line of fire: the box spans y from -0.5 to
        // 3.5 and z from 1.9 to 2.1.
        wall->GetTransform()->SetPosition({0, 1.5f, 2});
        wall->AddComponent<BoxCollider>()->size = {4, 4, 0.2f};
        rt.Step(kDt);
        r.shooter->Shoot(r.victim);
        // About 1 s of aiming, 0.1 s to the fire event and 0.8 s of flight make 1.9 s, so the
        // bullet is spent in both cases, on the wall or on the victim.
        StepFor(rt, 2.5f);
        Bullet* bullet = FirstBullet(r);
        ASSERT_TRUE(bullet);
        EXPECT_FALSE(bullet->GetSceneObject()->ActiveSelf());
        EXPECT_EQ(r.victim->IsKnockDown(), !c.spentOnWall);
        ParticleSystem* effect = bullet->collisionEffect.PooledObjects.empty()
                                     ? nullptr
                                     : bullet->collisionEffect.PooledObjects[0].Get();
        ASSERT_TRUE(effect);
        // The pool holds an effect object either way, so its active state is what tells: a wall
        // hit shows the effect, a hit on the victim does not.
        EXPECT_EQ(effect->GetSceneObject()->ActiveSelf(), c.spentOnWall);
        if (c.spentOnWall) {
            EXPECT_NEAR(effect->GetTransform()->Position().z, 2, 0.3f);
        }
    }
}

// Calls CharacterHit directly, without a flight. The victim comes last to prove that the bullet
// could still knock someone down after the shooter and null were ignored.
TEST(Bullet, NeverKnocksDownItsOwnShooter) {
    Runtime rt({.assetsDir = kShooterAssets});
    Rig r = MakeRig();
    rt.Step(kDt);
    Bullet* bullet = r.gun->bulletsPool.GetPooledObject();
    ASSERT_TRUE(bullet);
    bullet->Activate(r.shooter);
    bullet->CharacterHit(r.guardCharacter);
    bullet->CharacterHit(nullptr);
    EXPECT_FALSE(r.guardCharacter->IsKnockDown());
    bullet->CharacterHit(r.victim);
    EXPECT_TRUE(r.victim->IsKnockDown());
}

TEST(Gun, InstallsItsAnimationSetOnTheShooterWhenHandedOver) {
    Runtime rt({.assetsDir = kShooterAssets});
    Rig r = MakeRig();
    auto set = Resources::Load<AnimatorOverrideController>("Shooter/RifleOverride");
    ASSERT_TRUE(set);
    // Must be set before the first step, because the handover in that step is what puts the set on
    // the animator.
    r.gun->overrideController = set;
    EXPECT_NE(r.animator->runtimeAnimatorController, set);
    rt.Step(kDt);  // the shooter's start hands the gun over
    EXPECT_EQ(r.gun->shooter.Get(), r.shooter);
    EXPECT_EQ(r.guardCharacter->GetAnimator(), r.animator);
    EXPECT_EQ(r.animator->runtimeAnimatorController, set);
    EXPECT_TRUE(r.animator->GetBool("Rifle"));
}
