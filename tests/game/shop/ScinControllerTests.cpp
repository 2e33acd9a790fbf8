/*
 * Checks which looks a character shows for a shop entry, first with a controller on its own and
 * then with controllers wired to the pages of a running shop. Wardrobe builds a character whose
 * looks each carry one entry and counts the notifications; Shown reads back the active flags in
 * the order of the looks. The shop test takes its entries from the catalogue tiles, registers its
 * controllers with UpdateEvents and only then calls ResetMerch, which sends them the stored
 * selections.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "game/shop/ScinController.h"
#include "game/shop/ScinElement.h"
#include "game/shop/ShopItemScriptable.h"
#include "tests/game/shop/ShopFixture.h"

using namespace engine;
using namespace game;

namespace {
// A character with one look per entry; counts the change notifications.
struct Wardrobe {
    std::vector<std::shared_ptr<ShopItemScriptable>> entries;
    SceneObject* root = nullptr;
    ScinController* controller = nullptr;
    int changes = 0;

    // Expects a live Runtime, which is why the tests declare one first. An entry and its look sit
    // at the same index of entries and scins, with "Look0" at 0, so tests can pair them by index.
    explicit Wardrobe(int looks, const std::string& type = "hat") {
        root = SceneObject::Create("Character");
        controller = root->AddComponent<ScinController>();
        controller->scinType = type;
        for (int i = 0; i < looks; ++i) {
            auto entry = std::make_shared<ShopItemScriptable>();
            entry->SetName("Look" + std::to_string(i));
            entries.push_back(entry);
            SceneObject* child = SceneObject::Create(entry->GetName());
            child->GetTransform()->SetParent(root->GetTransform());
            auto* element = child->AddComponent<ScinElement>();
            element->item = entry;
            controller->scins.emplace_back(element);
        }
        // The listener keeps this object's address, so a Wardrobe must not be copied or moved
        // while its controller can still notify.
        controller->onSkinChange.AddListener(Delegate<void()>([this] { ++changes; }));
    }
    std::vector<bool> Shown() const {
        std::vector<bool> shown;
        for (auto& e : controller->scins) shown.push_back(e->GetSceneObject()->ActiveSelf());
        return shown;
    }
};
}  // namespace

TEST(ScinControllerTest, ShowsExactlyTheLookOfTheEntryAndNothingForAForeignOne) {
    Runtime rt;
    Wardrobe w(3);
    w.controller->SetScin(w.entries[1].get(), true);
    EXPECT_EQ(w.Shown(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(w.changes, 1);

    w.controller->SetScin(nullptr, true);  // no entry: nothing changes, nobody hears
    EXPECT_EQ(w.Shown(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(w.changes, 1);

    ShopItemScriptable stranger;  // same name, another asset
    stranger.SetName("Look1");
    w.controller->SetScin(&stranger, true);
    EXPECT_EQ(w.Shown(), (std::vector<bool>{false, false, false}));
    // A foreign entry hides every look and still counts as a change, unlike the null entry above.
    EXPECT_EQ(w.changes, 2);
}

TEST(ScinControllerTest, ARandomLookShowsOneAndAnEmptyWardrobeStillNotifies) {
    Runtime rt;
    Wardrobe w(4);
    // New objects start active, so all four looks are on until this call, and three have to go off
    // whichever is picked.
    w.controller->SetRandomScin();
    auto shown = w.Shown();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), true), 1);
    Wardrobe empty(0);
    empty.controller->SetRandomScin();
    EXPECT_EQ(empty.changes, 1);
}

TEST(ScinControllerTest, AGuardAskingForARandomLookPutsOneOnAtStart) {
    Runtime rt;
    Wardrobe w(3);
    // Set before the first frame, since the controller acts on it when it starts, during the Step
    // below.
    w.controller->setRandomScinOnStart = true;
    rt.Step(1.f / 60);
    auto shown = w.Shown();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), true), 1);
}

using ShopSkinTest = ShopFixture;

// The character's controllers listen to the pages of their category; a disabled one (or one
// already destroyed) is left out, and re-applying the selections dresses the new character.
TEST_F(ShopSkinTest, OnlyEnabledControllersOfAPageCategoryWearItsSelection) {
    Launch({{"Merch1IsItemOpenedCap", "1"}, {"Merch1", "Cap"}});
    auto cap = Tile(1, "Cap")->item;
    auto noHat = Tile(1, "NoHat")->item;
    SceneObject* character = SceneObject::Create("Character");
    auto addController = [&](const char* type, bool enabled) {
        SceneObject* o = SceneObject::Create(type);
        o->GetTransform()->SetParent(character->GetTransform());
        auto* c = o->AddComponent<ScinController>();
        c->scinType = type;
        // This order fixes the indices used below: scins[0] is NoHat and scins[1] is Cap.
        for (auto& entry : {noHat, cap}) {
            SceneObject* look = SceneObject::Create(entry->GetName());
            look->GetTransform()->SetParent(o->GetTransform());
            auto* e = look->AddComponent<ScinElement>();
            e->item = entry;
            c->scins.emplace_back(e);
        }
        c->SetEnabled(enabled);
        return c;
    };
    ScinController* hats = addController("hat", true);
    ScinController* off = addController("hat", false);
    ScinController* outfits = addController("outfit", true);
    Shop().UpdateEvents({hats, off, outfits});
    Shop().ResetMerch();
    EXPECT_TRUE(hats->scins[1]->GetSceneObject()->ActiveSelf());
    EXPECT_FALSE(hats->scins[0]->GetSceneObject()->ActiveSelf());
    EXPECT_TRUE(off->scins[0]->GetSceneObject()->ActiveSelf());  // untouched
    // The outfit page's selection is none of this controller's looks.
    EXPECT_FALSE(outfits->scins[0]->GetSceneObject()->ActiveSelf());
    EXPECT_FALSE(outfits->scins[1]->GetSceneObject()->ActiveSelf());
    // Two hat controllers were handed over, but the disabled one was not registered, so the hat
    // page has one listener.
    EXPECT_EQ(Shop().merch[1].onActivate.Count(), 1u);
    EXPECT_EQ(Shop().merch[0].onActivate.Count(), 1u);
}
