// The exact ray tests, held against Bullet's own answers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>

#include "PhysicsTestSupport.h"
#include "engine/core/Mesh.h"
#include "engine/core/Random.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/SphereCollider.h"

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
// finds, to the centimetre to which that cast works. Where the two disagree, the exact answer is
// checked against the geometry itself: the cast takes some rays that pass close by a volume for
// hits, and misses some surfaces right at a ray's start.
TEST(ExactRaycast, FindsWhatBulletFindsThroughAMixedWorld) {
    Runtime rt;
    Random random(11);
    BuildMixedWorld(random);
    rt.Step(1 / 60.f);
    PhysicsWorld& world = rt.Get<PhysicsWorld>();
    auto gap = [](const Collider* c, const Vector3& p) {
        return math::Magnitude(p - c->ClosestPoint(p));
    };
    int hits = 0, agree = 0;
    for (int i = 0; i < 4000; ++i) {
        SCOPED_TRACE("ray " + std::to_string(i));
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
        if (!a && !b) continue;
        ++hits;
        const bool mesh = a && dynamic_cast<MeshCollider*>(ours.collider);
        if (a) {
            // Exact: on the ray at its distance, on the surface of its collider.
            EXPECT_LT(math::Magnitude(origin + dir * ours.distance - ours.point), 1e-3f);
            EXPECT_NEAR(math::Magnitude(ours.normal), 1.f, 1e-4f);
            if (!mesh) {
                EXPECT_LT(gap(ours.collider, ours.point), 2e-3f);
            }
        }
        if (a && b && ours.collider == bullet.collider) {
            EXPECT_EQ(ours.transform, bullet.transform);
            EXPECT_EQ(ours.rigidbody, bullet.rigidbody);
            EXPECT_NEAR(ours.distance, bullet.distance, 0.05f);
            if (std::abs(ours.distance - bullet.distance) < 0.02f &&
                glm::dot(ours.normal, bullet.normal) > 0.98f)
                ++agree;
            continue;
        }
        // Bullet's answer differs: the ray must not really enter the volume Bullet named before
        // the exact hit (or at all, when there is none).
        if (!b || dynamic_cast<MeshCollider*>(bullet.collider)) continue;
        const float end = a ? ours.distance - 2e-3f : length;
        for (float t = 0; t < end; t += 2e-3f)
            ASSERT_GT(gap(bullet.collider, origin + dir * t), 0.f)
                << bullet.collider->GetSceneObject()->GetName() << " entered at " << t;
    }
    EXPECT_GT(hits, 800);
    EXPECT_GE(agree, hits * 97 / 100);
}

// Fans of rays from one point, cast in one go, find bit for bit what the same rays cast one at
// a time find (collider, body, point, normal, distance), while shapes and a two-box body move
// between fans, others stand still, and some go.
TEST(ExactRaycast, AFanFindsBitForBitWhatItsRaysFindOneByOne) {
    Runtime rt;
    Random random(13);
    BuildMixedWorld(random);
    rt.Step(1 / 60.f);
    Transform* body = FindObjectsOfType<Rigidbody>().at(0)->GetTransform();
    int hits = 0, gone = 0;
    std::vector<Vector3> dirs;
    std::vector<RaycastHit> fan;
    for (int f = 0; f < 300; ++f) {
        SCOPED_TRACE("fan " + std::to_string(f));
        if (f % 20 == 19) {
            std::vector<Collider*> all = FindObjectsOfType<Collider>();
            for (int k = 0; k < 8; ++k)
                all[random.Range(0, static_cast<int>(all.size()))]->GetTransform()->SetPosition(
                    {random.RangeFloat(-8.f, 8.f), random.RangeFloat(-1.f, 2.f),
                     random.RangeFloat(-8.f, 8.f)});
            body->SetPosition(body->Position() + Vector3{random.RangeFloat(-1.f, 1.f), 0, 0.5f});
            if (f % 40 == 39) {
                Destroy(all[random.Range(0, static_cast<int>(all.size()))]->GetSceneObject());
                ++gone;
            }
            rt.Step(1 / 60.f);
        }
        const Vector3 origin{random.RangeFloat(-10.f, 10.f), random.RangeFloat(-1.f, 3.f),
                             random.RangeFloat(-10.f, 10.f)};
        const float yaw = random.RangeFloat(0.f, 6.3f), spread = random.RangeFloat(0.1f, 3.f);
        const float pitch = random.RangeFloat(-0.3f, 0.3f);
        dirs.resize(static_cast<size_t>(random.Range(1, 100)));
        for (size_t i = 0; i < dirs.size(); ++i) {
            const float a = yaw + spread * static_cast<float>(i) / static_cast<float>(dirs.size());
            dirs[i] = {std::sin(a), pitch, std::cos(a)};
        }
        if (f % 10 == 3) dirs[dirs.size() / 2] = {0, 0, 0};  // a ray with no direction misses
        const float lengths[] = {random.RangeFloat(1.f, 20.f), Physics::kInfinity, 0.f};
        const float length = lengths[f % 25 == 0 ? 1 + f / 25 % 2 : 0];
        const int mask = f % 7 == 0 ? Physics::kAllLayers : random.Range(1, 16) << 8;
        const bool triggers = f % 2 == 0;
        fan.assign(dirs.size() + 1, RaycastHit{});
        fan.back().distance = -7;  // room to spare is left alone
        const int found = Physics::RaycastFan(origin, dirs, fan, length, mask, triggers);
        int alone = 0;
        for (size_t i = 0; i < dirs.size(); ++i) {
            SCOPED_TRACE("ray " + std::to_string(i));
            RaycastHit one;
            if (!Physics::Raycast(origin, dirs[i], one, length, mask, triggers)) {
                EXPECT_EQ(fan[i].collider, nullptr);
                continue;
            }
            ++alone;
            EXPECT_EQ(fan[i].collider, one.collider);
            EXPECT_EQ(fan[i].rigidbody, one.rigidbody);
            EXPECT_EQ(fan[i].transform, one.transform);
            EXPECT_EQ(fan[i].point, one.point);
            EXPECT_EQ(fan[i].normal, one.normal);
            EXPECT_EQ(fan[i].distance, one.distance);
        }
        EXPECT_EQ(found, alone);
        EXPECT_EQ(fan.back().distance, -7);
        hits += alone;
        if (::testing::Test::HasFailure()) return;
    }
    EXPECT_GT(hits, 2000);
    EXPECT_GT(gone, 5);
    // Too little room for the hits is the caller's mistake, told at once.
    std::vector<RaycastHit> small(1);
    EXPECT_THROW(Physics::RaycastFan({0, 0, 0}, dirs, small, 5), std::invalid_argument);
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

// Random balls through the mixed world: an overlap query finds, of the colliders of its mask,
// every one that a test of each collider against the ball finds and no other (those within a
// hair of the ball's surface may go either way: a box's margin rounds its edges), triggers only
// when asked for.
TEST(ExactOverlap, FindsWhatATestOfEveryColliderFinds) {
    Runtime rt;
    Random random(5);
    BuildMixedWorld(random);
    rt.Step(1 / 60.f);
    std::vector<Collider*> all;
    for (Collider* c : FindObjectsOfType<Collider>())
        if (!dynamic_cast<MeshCollider*>(c)) all.push_back(c);
    ASSERT_EQ(all.size(), 92u);
    int found = 0, missed = 0;
    for (int i = 0; i < 1500; ++i) {
        SCOPED_TRACE("ball " + std::to_string(i));
        const Vector3 centre{random.RangeFloat(-9.f, 9.f), random.RangeFloat(-1.f, 2.f),
                             random.RangeFloat(-9.f, 9.f)};
        const float radius = random.RangeFloat(0.1f, 3.f);
        const int mask = random.Range(1, 16) << 8;
        const bool triggers = i % 2 == 0;
        const std::vector<Collider*> got = Physics::OverlapSphere(centre, radius, mask, triggers);
        for (Collider* c : all) {
            const bool wanted =
                (mask & (1 << c->GetSceneObject()->Layer())) && (triggers || !c->IsTriggerVolume());
            const float gap = math::Magnitude(centre - c->ClosestPoint(centre));
            const bool in = std::find(got.begin(), got.end(), c) != got.end();
            if (!wanted || gap > radius + 0.03f) {
                EXPECT_FALSE(in) << c->GetSceneObject()->GetName() << " gap " << gap;
                missed += !wanted && gap < radius;
            } else if (gap < radius - 0.03f) {
                EXPECT_TRUE(in) << c->GetSceneObject()->GetName() << " gap " << gap;
                ++found;
            }
        }
    }
    // The cases are not empty: many balls find something, and many pass over what their mask
    // or their trigger setting leaves out.
    EXPECT_GT(found, 1000);
    EXPECT_GT(missed, 1000);
}

// A skip rule changes nothing but what it turns down: balls with a rule find exactly what the
// same balls find without one, less the colliders the rule skips, while objects move between
// frames and come and go within a frame (the objects a rule keeps are gathered once a frame).
TEST(ExactOverlap, ASkipRuleLeavesOutWhatItTurnsDownAndNothingElse) {
    Runtime rt;
    Random random(7);
    BuildMixedWorld(random);
    rt.Step(1 / 60.f);
    auto skip = +[](const Collider& c) {
        const std::string& name = c.GetSceneObject()->GetName();
        return !name.empty() && std::isdigit(static_cast<unsigned char>(name.back())) &&
               (name.back() - '0') % 2 == 0;
    };
    int found = 0, skipped = 0, late = 0;
    for (int i = 0; i < 1200; ++i) {
        SCOPED_TRACE("ball " + std::to_string(i));
        if (i % 200 == 199) {
            // Between frames: some shapes move, one goes.
            std::vector<Collider*> all = FindObjectsOfType<Collider>();
            for (int k = 0; k < 10; ++k)
                all[random.Range(0, static_cast<int>(all.size()))]->GetTransform()->SetPosition(
                    {random.RangeFloat(-8.f, 8.f), random.RangeFloat(-1.f, 2.f),
                     random.RangeFloat(-8.f, 8.f)});
            Destroy(all[random.Range(0, static_cast<int>(all.size()))]->GetSceneObject());
            rt.Step(1 / 60.f);
        }
        const Vector3 centre{random.RangeFloat(-9.f, 9.f), random.RangeFloat(-1.f, 2.f),
                             random.RangeFloat(-9.f, 9.f)};
        if (i % 200 == 100) {
            // Within a frame: a new ball right where the next query looks.
            SceneObject* o = SceneObject::Create("Late" + std::to_string(late++));
            o->GetTransform()->SetPosition(centre);
            o->SetLayer(8 + random.Range(0, 4));
            o->AddComponent<SphereCollider>()->radius = 0.3f;
        }
        const float radius = random.RangeFloat(0.1f, 3.f);
        const int mask = random.Range(1, 16) << 8;
        const bool triggers = i % 2 == 0;
        std::vector<Collider*> want;
        for (Collider* c : Physics::OverlapSphere(centre, radius, mask, triggers)) {
            if (skip(*c))
                ++skipped;
            else
                want.push_back(c);
        }
        const std::vector<Collider*> got =
            Physics::OverlapSphere(centre, radius, mask, triggers, skip);
        EXPECT_EQ(got, want);
        found += static_cast<int>(got.size());
    }
    EXPECT_GT(found, 500);
    EXPECT_GT(skipped, 500);
}
