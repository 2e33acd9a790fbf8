#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../LevelGame.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "game/core/EventManager.h"
#include "game/guards/CharacterAI.h"
#include "game/player/Holder.h"
#include "game/screens/OptionsPanel.h"
#include "game/shop/ShopPanel.h"

using namespace engine;
using namespace game;
using namespace leveltest;

namespace {

// Level 8 with the player carrying its crate, standing in front of the patroller.
struct CaughtCarrying {
    LevelGame g{8};
    Character* player = g.Player();
    CharacterAI* guard = nullptr;
    HoldableObject* crate = g.LooseObject();
    int livesLost = 0;

    CaughtCarrying() {
        auto guards = FindObjectsOfType<CharacterAI>();
        if (!guards.empty()) guard = guards[0];
        if (!player || !guard || !crate) return;
        player->GetHolder()->PerformHold(crate);
        EventManager::Instance()->AddRawListener(
            "OnLoseLife", [this](const EventManager::Payload&) { ++livesLost; });
    }
    // Keeps the player standing where the guard looks now, for `seconds` of frames.
    void StandInView(float seconds) {
        Transform* eye = guard->GetTransform();
        const Vector3 spot = eye->Position() + eye->Forward() * 2.f;
        for (float t = 0; t < seconds; t += kDt) {
            player->GetTransform()->SetPosition(spot);
            g.rt.Step(kDt);
        }
    }
};

}  // namespace

// Settings and the shop each hold the game still while they are open, the sounds paused with
// it: a guard next to the carrying player catches nobody until the screen is closed again.
TEST(ModalPause, SettingsAndShopStopTheGameBehindThem) {
    struct Modal {
        const char* name;
        std::function<void()> open, close;
    };
    const std::vector<Modal> modals = {
        {"settings", [] { FindObjectOfType<OptionsPanel>()->Switch(); },
         [] { FindObjectOfType<OptionsPanel>()->Switch(); }},
        {"shop", [] { ShopPanel::Instance()->Activate(); },
         [] { ShopPanel::Instance()->Disactivate(); }},
    };
    for (const Modal& modal : modals) {
        SCOPED_TRACE(modal.name);
        CaughtCarrying c;
        ASSERT_TRUE(c.player && c.guard && c.crate);
        ASSERT_EQ(c.player->GetHolder()->HoldingObject(), c.crate);
        modal.open();
        c.StandInView(6);
        EXPECT_EQ(c.livesLost, 0);
        EXPECT_TRUE(c.g.rt.GetPause().IsPaused());
        EXPECT_TRUE(c.g.rt.Get<AudioSystem>().IsPausedWithGame());
        modal.close();
        EXPECT_FALSE(c.g.rt.GetPause().IsPaused());
        c.StandInView(6);
        EXPECT_EQ(c.livesLost, 1) << "the guard catches the player once the screen is closed";
    }
}

// The shop's camera shows the character alone: the level, the guards with their cones and the
// object it carries are not drawn while the shop is open, and all of it is again afterwards.
TEST(ModalPause, ShopShowsTheCharacterAlone) {
    CaughtCarrying c;
    ASSERT_TRUE(c.player && c.guard && c.crate);
    Camera* camera = ShopPanel::Instance()->shopCamera.Get();
    ASSERT_TRUE(camera);
    auto drawn = [&](Component* part) { return part && camera->Draws(*part); };
    auto* cone = c.guard->visualizationRenderer.Get();
    auto* crateLook = c.crate->GetComponentInChildren<MeshRenderer>();
    MeshRenderer* body = nullptr;
    for (MeshRenderer* r : c.player->GetComponentsInChildren<MeshRenderer>())
        if (!r->GetTransform()->IsChildOf(c.crate->GetTransform())) body = r;
    MeshRenderer* floor = nullptr;
    for (MeshRenderer* r : FindObjectsOfType<MeshRenderer>())
        if (!r->GetTransform()->IsChildOf(c.player->GetTransform()) &&
            !r->GetTransform()->IsChildOf(c.guard->GetTransform()))
            floor = r;
    ASSERT_TRUE(cone && crateLook && body && floor);
    EXPECT_TRUE(drawn(cone) && drawn(crateLook) && drawn(body) && drawn(floor));

    ShopPanel::Instance()->Activate();
    c.g.rt.Step(kDt);
    EXPECT_TRUE(drawn(body));
    EXPECT_FALSE(drawn(cone));
    EXPECT_FALSE(drawn(crateLook));
    EXPECT_FALSE(drawn(floor));
    EXPECT_FALSE(drawn(c.guard->GetComponentInChildren<MeshRenderer>()));

    ShopPanel::Instance()->Disactivate();
    c.g.rt.Step(kDt);
    EXPECT_TRUE(drawn(cone) && drawn(crateLook) && drawn(body) && drawn(floor));
}
