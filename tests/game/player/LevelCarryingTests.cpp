#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "../LevelGame.h"
#include "engine/core/Transform.h"
#include "engine/input/InputSystem.h"
#include "engine/render/Outline.h"
#include "game/player/HoldableReleaser.h"
#include "game/player/Holder.h"
#include "game/player/ObjectsSelector.h"

using namespace engine;
using namespace game;
using namespace leveltest;

// Whichever way the player faces, a put-down object leaves the hand in front, where the
// player can see it.
TEST(LevelCarrying, APutDownObjectLandsInFrontOfThePlayer) {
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
        g.Seconds(2.5f);
        ASSERT_FALSE(holder->IsHolding()) << yaw;
        Vector3 offset = crate->GetTransform()->Position() - player->GetTransform()->Position();
        offset.y = 0;
        const Vector3 forward = player->GetTransform()->Forward();
        EXPECT_GT(glm::dot(offset, forward), 0.4f) << "facing " << yaw;
        EXPECT_LT(glm::length(offset), 1.6f) << "facing " << yaw;
    }
}

// An object about a body length ahead is within reach, and what the player's highlight marks
// is what a tap takes.
TEST(LevelCarrying, ReachTakesWhatIsHighlighted) {
    LevelGame g(1);
    Character* player = g.Player();
    HoldableObject* crate = g.LooseObject();
    ASSERT_TRUE(player && crate);
    Holder* holder = player->GetHolder();
    ObjectsSelector* highlight = nullptr;
    for (ObjectsSelector* s : player->GetComponentsInChildren<ObjectsSelector>())
        if (s->seeHoldableObject.Get() == holder) highlight = s;
    ASSERT_TRUE(highlight);
    player->GetTransform()->SetPositionAndRotation({-1.5f, 0, -0.2f}, math::Euler(0, 0, 0));
    g.Seconds(0.2f);  // the crate stands 1.7 ahead
    EXPECT_EQ(holder->GetTarget(), crate);
    EXPECT_EQ(highlight->NowSeeHoldable(), crate);
    g.rt.Get<InputSystem>().InjectKey(KeyCode::Space, true);
    g.rt.Get<InputSystem>().InjectKey(KeyCode::Space, false);
    g.Seconds(1.2f);
    EXPECT_EQ(holder->HoldingObject(), crate);
}

// While carrying, the place that would take the object is outlined, and setting it down next
// to the place installs it whichever way the player faces.
TEST(LevelCarrying, TheReceivingPlaceIsOutlinedAndInstallsFromAnySide) {
    for (float yaw : {0.f, 90.f, 180.f, 270.f}) {
        LevelGame g(1);
        Character* player = g.Player();
        HoldableObject* crate = g.LooseObject();
        HoldableObject* place = nullptr;
        for (HoldableObject* o : FindObjectsOfType<HoldableObject>())
            if (o->IsMission()) place = o;
        ASSERT_TRUE(player && crate && place);
        Holder* holder = player->GetHolder();
        auto* releaser = player->GetComponent<HoldableReleaserMission>();
        ASSERT_TRUE(releaser);
        holder->PerformHold(crate);
        // Beside the place, facing along the wall or even away from it.
        const Vector3 at = place->GetTransform()->Position() + Vector3{-0.9f, 0, 0};
        player->GetTransform()->SetPositionAndRotation(at, math::Euler(0, yaw, 0));
        g.Seconds(0.3f);
        EXPECT_EQ(releaser->GetTarget(), place) << "facing " << yaw;
        ASSERT_FALSE(place->outlineRegisters.empty());
        EXPECT_TRUE(place->outlineRegisters[0]->IsEnabled()) << "facing " << yaw;
        holder->Release(false);
        g.Seconds(1.5f);
        EXPECT_TRUE(place->IsInstalled()) << "facing " << yaw;
    }
}
