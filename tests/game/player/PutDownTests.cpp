/*
 * Has the player pick up a crate, hold it for half a second and put it down, then measures where
 * it came to rest relative to the player. The run is repeated for four facings in a new game each
 * time, so an offset fixed in world space would fail for some of them.
 */
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "../LevelGame.h"
#include "engine/core/Transform.h"
#include "game/player/Holder.h"

using namespace engine;
using namespace game;
using namespace leveltest;

// Whichever way the player faces, a put-down object leaves the hand in front, where the
// player can see it.
TEST(PutDown, TheObjectLandsInFrontOfThePlayer) {
    for (float yaw : {0.f, 90.f, 180.f, 270.f}) {
        LevelGame g(1);
        Character* player = g.Player();
        HoldableObject* crate = g.LooseObject();
        ASSERT_TRUE(player && crate);
        Holder* holder = player->GetHolder();
        player->GetTransform()->SetPositionAndRotation({0, 0, 0}, math::Euler(0, yaw, 0));
        holder->PerformHold(crate);
        g.Seconds(0.5f);
        holder->Release(false);
        // Leaves time for the put-down to finish before the position is read.
        g.Seconds(2.5f);
        ASSERT_FALSE(holder->IsHolding()) << yaw;
        Vector3 offset = crate->GetTransform()->Position() - player->GetTransform()->Position();
        // Height is dropped so that both limits speak of ground distance.
        offset.y = 0;
        const Vector3 forward = player->GetTransform()->Forward();
        // The dot product is the distance along the facing direction: it must be over 0.4 ahead,
        // while the total distance stays under 1.6.
        EXPECT_GT(glm::dot(offset, forward), 0.4f) << "facing " << yaw;
        EXPECT_LT(glm::length(offset), 1.6f) << "facing " << yaw;
    }
}
