/*
 * Runs a shop scene for a test against its own data directory and gives short access to tiles,
 * ownership and settings. SetUp clears that directory once, and each Launch ends the previous run
 * and starts another on the same data. Launch has to come before the other helpers, since they
 * read the running game.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Prefs.h"
#include "engine/core/Runtime.h"
#include "game/shop/ShopItem.h"
#include "game/shop/ShopItemScriptable.h"
#include "game/shop/ShopPanel.h"

// A shop of two pages (outfits, hats) over a small catalogue, with a settings file that
// outlives the run, so a test can stop the game and start it again.
class ShopFixture : public ::testing::Test {
protected:
    static constexpr float kDt = 1.f / 60;

    void SetUp() override {
        data_ = ::testing::TempDir() + "/shop_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(data_);
    }
    void TearDown() override { runtime_.reset(); }

    using Stored = std::vector<std::pair<std::string, std::string>>;
    // Starts a run; values that parse as numbers are stored as ints.
    void Launch(const Stored& stored = {}) {
        // The old run has to end before the next is built, so two never share the directory.
        runtime_.reset();
        runtime_ = std::make_unique<engine::Runtime>(engine::RuntimeOptions{
            .assetsDir = std::string(TIPTOE_FIXTURES) + "/shop", .dataDir = data_});
        for (const auto& [key, value] : stored) {
            char* end = nullptr;
            const long n = std::strtol(value.c_str(), &end, 10);
            // The whole text must parse: "-5" becomes an int and "Cap" stays a string. An empty
            // text would also leave end at its terminator, hence the separate test.
            if (!value.empty() && *end == 0)
                Prefs().SetInt(key, static_cast<int>(n));
            else
                Prefs().SetString(key, value);
        }
        // The settings are filled in first because the shop reads them as the scene starts.
        runtime_->LoadSceneNow("Scenes/Shop");
        Step();
    }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) runtime_->Step(kDt);
    }
    engine::Prefs& Prefs() { return runtime_->GetPrefs(); }
    game::ShopPanel& Shop() { return *game::ShopPanel::Instance(); }
    // Null when the page has no entry of that name.
    game::ShopItem* Tile(int page, const std::string& name) {
        for (auto& t : Shop().merch[page].items)
            if (t && t->ItemName() == name) return t.Get();
        return nullptr;
    }
    std::vector<std::string> Names(int page) {
        std::vector<std::string> names;
        for (auto& t : Shop().merch[page].items) names.push_back(t->ItemName());
        return names;
    }
    std::vector<std::string> Owned(int page) {
        std::vector<std::string> names;
        for (auto& t : Shop().merch[page].items)
            if (t->isOpened) names.push_back(t->ItemName());
        return names;
    }

    std::string data_;
    std::unique_ptr<engine::Runtime> runtime_;
};
