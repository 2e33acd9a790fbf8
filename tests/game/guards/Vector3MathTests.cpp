/*
 * Checks the aiming arithmetic for a shot of constant speed at a target of constant velocity: the
 * time until they meet, the point to aim at, and whether there is a lead at all. The case tables
 * carry a name that SCOPED_TRACE adds to a failure. The time is tested alone first, and its value
 * for one crossing target is then used again to check the aim point built on it.
 */
#include <gtest/gtest.h>

#include "game/guards/Vector3Math.h"

using engine::Vector3;
using game::Vector3Math;

TEST(Vector3Math, FirstOrderInterceptTime) {
    struct Case {
        const char* name;
        float shotSpeed;
        Vector3 position, velocity;
        // Zero also stands for no usable answer. Otherwise it solves |position + velocity * t| =
        // shotSpeed * t: for 10 - 5t = t or -t the roots are 5/3 and 2.5, and the sooner counts.
        float time;
    } cases[] = {
        {"target standing still", 5, {3, 0, 4}, {0, 0, 0}, 0},
        {"barely moving counts as still", 5, {3, 0, 4}, {0.02f, 0, 0.02f}, 0},
        {"running away faster: both roots negative", 2, {0, 0, 10}, {0, 0, 5}, 0},
        {"crossing faster than the shot: no root", 3, {10, 0, 0}, {0, 0, 5}, 0},
        {"equal speeds, approaching", 5, {0, 0, 10}, {0, 0, -5}, 1},
        {"equal speeds, running away", 5, {0, 0, 10}, {0, 0, 5}, 0},
        {"equal speeds, crossing the line of sight", 5, {10, 0, 0}, {0, 0, 5}, 0},
        {"equal speeds, target on the shooter", 5, {0, 0, 0}, {0, 0, 5}, 0},
        {"two positive roots: the sooner", 1, {0, 0, 10}, {0, 0, -5}, 5.f / 3},
        {"faster shot at a crossing target", 10, {10, 0, 0}, {0, 0, 5}, 1.1547005f},
        {"one double root", 0, {0, 0, 1}, {0, 0, -2}, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(Vector3Math::FirstOrderInterceptTime(c.shotSpeed, c.position, c.velocity),
                    c.time, 1e-4f);
    }
}

TEST(Vector3Math, InterceptPointsLeadAMovingTargetOnly) {
    // A shooter moving along with the target aims as at a still one.
    const Vector3 same =
        Vector3Math::FirstOrderIntercept({0, 0, 0}, {0, 0, 5}, 10, {10, 0, 0}, {0, 0, 5});
    EXPECT_EQ(same, (Vector3{10, 0, 0}));
    const Vector3 lead =
        Vector3Math::FirstOrderIntercept({0, 0, 0}, {0, 0, 0}, 10, {10, 0, 0}, {0, 0, 5});
    EXPECT_NEAR(lead.z, 5 * 1.1547005f, 1e-3f);
    EXPECT_NEAR(glm::length(lead), 10 * 1.1547005f, 1e-3f);  // the shot covers the same distance

    struct Case {
        const char* name;
        Vector3 velocity;
        bool exists;
    } cases[] = {
        {"still target", {0, 0, 0}, false},
        {"no solution", {0, 0, 50}, false},
        {"lead of under 0.1", {0, 0, 0.04f}, false},
        {"lead", {0, 0, 2}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as the opposite of the expected value, so a call that leaves the flag unwritten
        // fails.
        bool exists = !c.exists;
        const Vector3 point =
            Vector3Math::GetInterceptPoint({0, 0, 0}, 5, {10, 0, 0}, c.velocity, exists);
        EXPECT_EQ(exists, c.exists);
        EXPECT_EQ(point, Vector3Math::GetInterceptPoint({0, 0, 0}, 5, {10, 0, 0}, c.velocity));
        if (!c.exists) {
            // At velocity 0.04 the flight takes about 2 s, which makes a lead of about 0.08.
            EXPECT_LE(glm::distance(point, Vector3(10, 0, 0)), 0.1f);
        }
    }
}
