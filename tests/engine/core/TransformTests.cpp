/*
 * Pins down the conventions of the transform and math code with worked poses: angles are in
 * degrees, a yaw of 90 turns forward (0,0,1) to right (1,0,0), and a parent applies its scale,
 * then its rotation, then its position. It also covers sibling order, refused cycles and the
 * seeded random generator. Vectors and angles are mostly compared within a tolerance, because
 * rotations pick up rounding errors.
 */
#include <gtest/gtest.h>

#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"

using namespace engine;

namespace {
// Compares each axis separately, so a failure shows which one is off. Callers widen eps where more
// rounding piles up, as for Euler angles read back from a quaternion.
void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

TEST(Transform, YawTurnsForwardTowardsRight) {
    ExpectNear(math::Euler(0, 90, 0) * math::Forward(), {1, 0, 0});
    ExpectNear(math::DirFromAngle(90), {1, 0, 0});
    // Z first, then X, then Y.
    Quaternion q = math::Euler(30, 40, 50);
    // In a quaternion product the rightmost factor acts first, so the order of the factors is the
    // reverse of the order of the turns.
    Quaternion manual = math::AngleAxis(40, {0, 1, 0}) * math::AngleAxis(30, {1, 0, 0}) *
                        math::AngleAxis(50, {0, 0, 1});
    EXPECT_LT(math::Angle(q, manual), 1e-3f);
    ExpectNear(math::ToEuler(q), {30, 40, 50}, 1e-2f);
}

TEST(Transform, ReparentingKeepsOrResetsTheWorldPose) {
    Runtime rt;
    auto* parent = SceneObject::Create("p")->GetTransform();
    parent->SetPosition({10, 0, 0});
    parent->SetRotation(math::Euler(0, 90, 0));
    parent->SetLocalScale({2, 2, 2});
    auto* child = SceneObject::Create("c")->GetTransform();
    child->SetPosition({10, 0, 5});
    child->SetParent(parent, true);
    ExpectNear(child->Position(), {10, 0, 5});
    // The world offset from the parent is (0,0,5). A yaw of 90 turns local -x to world +z, so the
    // 5 lies along local -x, and the parent's scale of 2 halves it to -2.5.
    ExpectNear(child->LocalPosition(), {-2.5f, 0, 0});
    // The world scale stays 1 under a parent of scale 2, so the local scale must have become 0.5.
    ExpectNear(child->LossyScale(), {1, 1, 1});
    auto* other = SceneObject::Create("o")->GetTransform();
    other->SetLocalPosition({1, 0, 0});
    // With false the local position is kept and the world position moves instead.
    other->SetParent(parent, false);
    ExpectNear(other->Position(), {10, 0, -2});  // local (1,0,0) scaled 2, turned 90 degrees
    ExpectNear(parent->InverseTransformPoint(parent->TransformPoint({1, 2, 3})), {1, 2, 3});
    // Directions turn with the parent but ignore its scale and position: the result has length 1,
    // not 2.
    ExpectNear(parent->TransformDirection({0, 0, 1}), {1, 0, 0});
    ExpectNear(parent->InverseTransformDirection({1, 0, 0}), {0, 0, 1});
}

TEST(Transform, SiblingOrderFindAndCycles) {
    Runtime rt;
    auto* p = SceneObject::Create("p")->GetTransform();
    auto* a = SceneObject::Create("a", p)->GetTransform();
    auto* b = SceneObject::Create("b", p)->GetTransform();
    auto* c = SceneObject::Create("c", p)->GetTransform();
    // a, b, c becomes c, a, b here and c, b, a after the next move, which leaves b at index 1.
    c->SetAsFirstSibling();
    EXPECT_EQ(p->GetChild(0), c);
    a->SetAsLastSibling();
    EXPECT_EQ(p->GetChild(2), a);
    EXPECT_EQ(b->GetSiblingIndex(), 1);
    auto* deep = SceneObject::Create("deep", b)->GetTransform();
    EXPECT_EQ(p->Find("b/deep"), deep);
    EXPECT_EQ(p->Find("b/none"), nullptr);
    p->SetParent(deep);  // would make a cycle: refused
    EXPECT_EQ(p->Parent(), nullptr);
}

TEST(Transform, LookRotationAndMathRules) {
    Quaternion q = math::LookRotation({1, 0, 0});
    ExpectNear(q * math::Forward(), {1, 0, 0});
    ExpectNear(q * math::Up(), {0, 1, 0});
    // A zero vector has no direction, so the rotation falls back to looking along +z.
    ExpectNear(math::LookRotation({0, 0, 0}) * math::Forward(), {0, 0, 1});
    // Straight up is parallel to the usual up vector, where a cross product of the two vanishes;
    // the result must still look up.
    ExpectNear(math::LookRotation({0, 1, 0}) * math::Forward(), {0, 1, 0});
    struct Case {
        float in;
        int out;
    };
    // Halves go to the nearest even number: 2.5 gives 2 and 3.5 gives 4, where std::round would
    // give 3 and 4.
    for (Case c : {Case{2.5f, 2}, {3.5f, 4}, {-2.5f, -2}, {-3.5f, -4}, {1.4f, 1}, {1.6f, 2}})
        EXPECT_EQ(math::RoundToInt(c.in), c.out) << c.in;
    EXPECT_TRUE(math::Approximately(1.0f, 1.0f + 1e-7f));
    EXPECT_FALSE(math::Approximately(1.0f, 1.001f));
    Quaternion half = math::Lerp(math::Identity(), math::Euler(0, 90, 0), 0.5f);
    EXPECT_NEAR(math::Angle(half, math::Euler(0, 45, 0)), 0, 1e-2f);
    // The factor is clamped, so 7 ends at the full 90 degrees just as 1 would.
    EXPECT_NEAR(math::Angle(math::Lerp(math::Identity(), math::Euler(0, 90, 0), 7), math::Euler(0, 90, 0)), 0, 1e-2f);
    EXPECT_NEAR(math::Angle(Vector3{1, 0, 0}, Vector3{0, 0, 1}), 90, 1e-3f);
}

TEST(Random, RangesAndSeeds) {
    Random a(42), b(42);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(a.RangeInt(0, 1000), b.RangeInt(0, 1000));
    Random r(7);
    bool sawLow = false, sawHigh = false;
    for (int i = 0; i < 2000; ++i) {
        // The upper end is excluded for integers, so this gives 0, 1 or 2, while RangeFloat may
        // reach its upper end. The fixed seed makes each run draw the same values.
        int v = r.RangeInt(0, 3);
        EXPECT_GE(v, 0);
        EXPECT_LT(v, 3);
        float f = r.RangeFloat(-1, 1);
        EXPECT_GE(f, -1);
        EXPECT_LE(f, 1);
        sawLow |= v == 0;
        sawHigh |= v == 2;
    }
    EXPECT_TRUE(sawLow && sawHigh);
    // A range without width gives its lower bound, for integers as for floats.
    EXPECT_EQ(r.RangeInt(5, 5), 5);
    EXPECT_EQ(r.RangeFloat(2, 2), 2);
}
