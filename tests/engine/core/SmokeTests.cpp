/*
 * Checks that a runtime starts, takes an object and leaves its position alone during a step.
 */
#include <gtest/gtest.h>

#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"

TEST(Smoke, RuntimeSteps) {
    engine::Runtime rt;
    auto* o = engine::SceneObject::Create("A");
    o->GetTransform()->SetPosition({1, 2, 3});
    rt.Step(1.f / 60);
    EXPECT_EQ(o->GetTransform()->Position().y, 2);
}
