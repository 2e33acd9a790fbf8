#include <gtest/gtest.h>

#include "../LevelGame.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "game/guards/CharacterAI.h"
#include "game/guards/Shooter.h"
#include "game/player/Holder.h"

using namespace engine;
using namespace game;
using namespace leveltest;

// The shipped shooter is wired to its own animator: with the player carrying the ball in its
// cone it aims, fires and the bullet knocks the player down, costing a life.
TEST(LevelShooter, ShipsWiredAndFiresAtAPlayerCarryingInItsCone) {
    LogCapture log;
    LevelGame g(4);
    ASSERT_TRUE(g.gc && g.gc->IsLevelLoaded);
    EXPECT_TRUE(log.Errors().empty()) << log.Errors().front();
    auto shooters = FindObjectsOfType<Shooter>();
    ASSERT_EQ(shooters.size(), 1u);
    Shooter* shooter = shooters[0];
    EXPECT_TRUE(shooter->animator && shooter->receiver && shooter->gun);

    Character* player = g.Player();
    HoldableObject* ball = g.LooseObject();
    ASSERT_TRUE(player && ball);
    player->GetHolder()->PerformHold(ball);
    g.rt.Step(kDt);

    // Ahead of it on its patrol, inside its cone.
    const Vector3 at =
        shooter->GetTransform()->Position() + shooter->GetTransform()->Forward() * 2.5f;
    int hits = 0;
    player->onHit.Add([&] { ++hits; });
    const int lives = g.gc->LivesCount();
    bool warned = false;
    auto* cone = shooter->GetComponent<CharacterAI>()->visualizationRenderer.Get();
    ASSERT_TRUE(cone);
    for (int i = 0; i < 6 * 60 && hits == 0; ++i) {
        player->GetTransform()->SetPosition(at);  // stands still where the cone sees it
        g.rt.Step(kDt);
        if (shooter->IsShooting())
            warned |= cone->material()->GetColor("_Color") ==
                      shooter->GetComponent<CharacterAI>()->colorSeePlayer;
    }
    EXPECT_TRUE(warned) << "the cone turns to its warning colour while the shooter aims";
    EXPECT_EQ(hits, 1);
    EXPECT_EQ(g.gc->LivesCount(), lives - 1);
}
