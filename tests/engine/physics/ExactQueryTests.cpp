// The exact ray tests and the overlap-only trigger pairs, held against Bullet's own answers.

#include <gtest/gtest.h>

#include <cmath>

#include "PhysicsTestSupport.h"
#include "engine/core/Mesh.h"
#include "engine/core/Random.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/SphereCollider.h"
#include "engine/sensor/FOVCollider.h"

using namespace engine;
using namespace physicstest;

namespace {

// Boxes, balls and capsules of every axis, turned every way, on layers 8-11 (some of them
// triggers), a two-box kinematic body and a sloped triangle mesh.
void BuildMixedWorld(Random& random) {
    auto place = [&](SceneObject* o) {
        o->GetTransform()->SetPosition({random.RangeFloat(-8.f, 8.f), random.RangeFloat(-1.f, 2.f),
                                        random.RangeFloat(-8.f, 8.f)});
        o->GetTransform()->SetEulerAngles({random.RangeFloat(0.f, 360.f),
                                           random.RangeFloat(0.f, 360.f),
                                           random.RangeFloat(0.f, 360.f)});
        o->SetLayer(8 + random.Range(0, 4));
    };
    for (int i = 0; i < 90; ++i) {
        SceneObject* o = SceneObject::Create("Shape" + std::to_string(i));
        place(o);
        Collider* c = nullptr;
        switch (i % 3) {
            case 0: {
                auto* box = o->AddComponent<BoxCollider>();
                box->size = {random.RangeFloat(0.2f, 2.f), random.RangeFloat(0.2f, 2.f),
                             random.RangeFloat(0.2f, 2.f)};
                c = box;
                break;
            }
            case 1: {
                auto* ball = o->AddComponent<SphereCollider>();
                ball->radius = random.RangeFloat(0.2f, 1.f);
                c = ball;
                break;
            }
            default: {
                auto* capsule = o->AddComponent<CapsuleCollider>();
                capsule->radius = random.RangeFloat(0.2f, 0.6f);
                capsule->height = random.RangeFloat(0.5f, 3.f);
                capsule->direction = i % 9 / 3;
                c = capsule;
            }
        }
        c->isTrigger = i % 7 == 0;
    }
    SceneObject* body = SceneObject::Create("Body");
    place(body);
    body->AddComponent<Rigidbody>()->isKinematic = true;
    for (int k = 0; k < 2; ++k) {
        SceneObject* part = MakeBox("Part" + std::to_string(k), {}, {1, 0.5f, 2}, 9);
        part->GetTransform()->SetParent(body->GetTransform(), false);
        part->GetTransform()->SetLocalPosition({k * 1.2f, 0, 0});
    }
    auto mesh = std::make_shared<Mesh>();
    mesh->SetVertices({{-9, -2, -9}, {9, -1, -9}, {9, 0, 9}, {-9, -1, 9}});
    mesh->SetTriangles({0, 2, 1, 0, 3, 2});
    SceneObject* ground = SceneObject::Create("Ground");
    ground->SetLayer(10);
    ground->AddComponent<MeshCollider>()->mesh = mesh;
}

}  // namespace

// Thousands of random rays through a mixed world: the exact tests find what Bullet's convex cast
// finds. Bullet's cast stops once it is within 1 cm of the surface, so points and distances agree
// to that; normals agree except where the ray meets an edge or only grazes a surface, where the
// cast's answer is itself approximate.
TEST(ExactRaycast, FindsWhatBulletFindsThroughAMixedWorld) {
    Runtime rt;
    Random random(11);
    BuildMixedWorld(random);
    rt.Step(1 / 60.f);
    PhysicsWorld& world = rt.Get<PhysicsWorld>();
    int rays = 0, hits = 0, sameCollider = 0, closeNormals = 0;
    for (int i = 0; i < 4000; ++i) {
        const Vector3 origin{random.RangeFloat(-10.f, 10.f), random.RangeFloat(-1.f, 3.f),
                             random.RangeFloat(-10.f, 10.f)};
        const Vector3 dir =
            math::Normalized(Vector3{random.RangeFloat(-1.f, 1.f), random.RangeFloat(-1.f, 1.f),
                                     random.RangeFloat(-1.f, 1.f)});
        const int mask = random.Range(1, 16) << 8;
        const bool triggers = i % 2 == 0;
        const float length = random.RangeFloat(1.f, 20.f);
        RaycastHit ours, bullet;
        const bool a = world.Raycast(origin, dir, &ours, length, mask, triggers);
        const bool b = world.RaycastWithBullet(origin, dir, &bullet, length, mask, triggers);
        ++rays;
        ASSERT_EQ(a, b) << "ray " << i;
        if (!a) continue;
        ++hits;
        if (ours.collider != bullet.collider) {
            // Only a tie decides differently: both surfaces lie at the same distance.
            EXPECT_NEAR(ours.distance, bullet.distance, 0.02f) << "ray " << i;
            continue;
        }
        ++sameCollider;
        EXPECT_EQ(ours.transform, bullet.transform);
        EXPECT_EQ(ours.rigidbody, bullet.rigidbody);
        EXPECT_NEAR(ours.distance, bullet.distance, 0.02f) << "ray " << i;
        EXPECT_LT(math::Magnitude(ours.point - bullet.point), 0.02f) << "ray " << i;
        EXPECT_NEAR(math::Magnitude(ours.normal), 1.f, 1e-4f);
        // Our point lies on the ray at our distance.
        EXPECT_LT(math::Magnitude(origin + dir * ours.distance - ours.point), 1e-3f);
        if (glm::dot(ours.normal, bullet.normal) > 0.99f) ++closeNormals;
    }
    EXPECT_GT(hits, rays / 4);
    EXPECT_GE(sameCollider, hits * 99 / 100);
    EXPECT_GE(closeNormals, sameCollider * 97 / 100);
}

// Rays that begin inside a volume pass out of it unseen, as Bullet's do; RaycastAll lists a
// compound body's parts once each.
TEST(ExactRaycast, InsideStartsAndCompoundParts) {
    Runtime rt;
    MakeBox("Box", {0, 0, 0}, {2, 2, 2}, 8);
    SceneObject* ball = SceneObject::Create("Ball");
    ball->GetTransform()->SetPosition({0, 0, 5});
    ball->SetLayer(8);
    ball->AddComponent<SphereCollider>()->radius = 1;
    SceneObject* body = SceneObject::Create("Body");
    body->GetTransform()->SetPosition({0, 0, 10});
    body->AddComponent<Rigidbody>()->isKinematic = true;
    for (int k = 0; k < 2; ++k) {
        SceneObject* part = MakeBox("Part" + std::to_string(k), {0, 0, 10.f + 2 * k}, {1, 1, 1}, 8);
        part->GetTransform()->SetParent(body->GetTransform());
    }
    rt.Step(1 / 60.f);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 20, 1 << 8));
    EXPECT_EQ(hit.collider->GetSceneObject()->GetName(), "Ball");
    EXPECT_NEAR(hit.distance, 4, 1e-5f);
    EXPECT_NEAR(hit.normal.z, -1, 1e-5f);
    std::vector<RaycastHit> all = Physics::RaycastAll({0, 0, -5}, {0, 0, 1}, 30, 1 << 8);
    std::vector<std::string> names;
    for (auto& h : all) names.push_back(h.collider->GetSceneObject()->GetName());
    EXPECT_EQ(names, (std::vector<std::string>{"Box", "Ball", "Part0", "Part1"}));
    ASSERT_EQ(all.size(), 4u);
    EXPECT_NEAR(all[2].distance, 14.5f, 1e-4f);
    EXPECT_EQ(all[3].rigidbody, body->GetComponent<Rigidbody>());
}

// Trigger pairs are told apart by a plain overlap test; the boundary lies where contact points
// lay: touching up to 5 mm apart (margins included), not beyond.
TEST(TriggerOverlap, TouchesUpToTheContactDistance) {
    struct Case {
        const char* shape;
        float gap;
        bool touching;
    };
    const Case cases[] = {
        {"box", -0.3f, true},   {"box", 0.003f, true},  {"box", 0.02f, false},
        {"box", 0.5f, false},   {"ball", -0.9f, true},  {"ball", 0.003f, true},
        {"ball", 0.02f, false}, {"wedge", -0.5f, true}, {"wedge", 0.3f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.shape) + " gap " + std::to_string(c.gap));
        Runtime rt;
        // A solid unit box whose face is at x = 0.
        SceneObject* wall = MakeBox("Wall", {-0.5f, 0, 0}, {1, 1, 1});
        SceneObject* zone = SceneObject::Create("Zone");
        if (std::string(c.shape) == "box") {
            zone->GetTransform()->SetPosition({0.5f + c.gap, 0, 0});
            zone->AddComponent<BoxCollider>()->isTrigger = true;
        } else if (std::string(c.shape) == "ball") {
            zone->GetTransform()->SetPosition({0.5f + c.gap, 0, 0});
            auto* ball = zone->AddComponent<SphereCollider>();
            ball->radius = 0.5f;
            ball->isTrigger = true;
        } else {
            // A wedge opening along +X, away from the wall: its tip (with the hull's 1 cm
            // margin) is `gap` away from the wall's face.
            zone->GetTransform()->SetPosition({c.gap + 0.01f, 0, 0});
            zone->GetTransform()->SetEulerAngles({0, 90, 0});
            auto* wedge = zone->AddComponent<FOVCollider>();
            wedge->length = 2;
        }
        auto* recorder = zone->AddComponent<HookRecorder>();
        StepSeconds(rt, 0.05f);
        Collider* zoneCollider = zone->GetComponent<Collider>();
        EXPECT_EQ(rt.Get<PhysicsWorld>().IsTouching(zoneCollider, wall->GetComponent<Collider>()),
                  c.touching);
        EXPECT_EQ(recorder->Count("TriggerEnter Wall"), c.touching ? 1 : 0);
    }
}
