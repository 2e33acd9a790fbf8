#include <gtest/gtest.h>

#include "engine/core/Assert.h"
#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"

using namespace engine;

// Mistakes a caller can make in any build: each logs one line saying how to fix it and takes
// the safe way out instead of touching memory it should not.
TEST(Assert, CallersMistakesAreLoggedAndSurvivedInEveryBuild) {
    LogCapture log;
    const int before = AssertFailureCount();

    EXPECT_EQ(SceneObject::Create("orphan"), nullptr);  // no runtime
    Prefs::Current().SetInt("k", 3);                    // no runtime: kept in memory only
    EXPECT_EQ(Prefs::Current().GetInt("k"), 3);

    Runtime rt;
    SceneObject* inScene = SceneObject::Create("in scene");
    auto detached = SceneObject::CreateDetached("detached");
    SceneObject* raw = detached.get();
    rt.GetScene().Adopt(std::move(detached));
    EXPECT_EQ(rt.GetScene().Adopt(std::unique_ptr<SceneObject>(raw)), raw);  // already adopted
    inScene->SetLayer(40);
    EXPECT_EQ(inScene->Layer(), 31);

    EXPECT_EQ(AssertFailureCount() - before, 5);  // Prefs::Current was asked twice
    EXPECT_TRUE(log.Contains("SceneObject::Create needs a live Runtime"));
    EXPECT_TRUE(log.Contains("Prefs::Current needs a live Runtime"));
    EXPECT_TRUE(log.Contains("Adopt takes detached objects"));
    EXPECT_TRUE(log.Contains("layers are 0..31"));
}
