/*
 * Checks that the player's settings start from defaults, apply and persist when changed, and
 * reject stored values that are out of range. The first test runs two runtimes in turn on one data
 * folder, so the second can only know the choices through the stored preferences. The second test
 * plants bad values before the settings are first requested and then counts the errors logged.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Runtime.h"
#include "engine/ui/TextTable.h"
#include "game/core/PlayerSettings.h"

using namespace engine;
using namespace game;

TEST(PlayerSettings, DefaultsAreTheGameAsItWasAndChoicesAreStoredAtOnce) {
    const std::string dir = ::testing::TempDir() + "/player_settings";
    // Preferences left by an earlier run would hide the defaults.
    std::filesystem::remove_all(dir);
    {
        // This scope ends the first runtime before another opens the same folder.
        Runtime rt({.dataDir = dir});
        PlayerSettings& s = rt.Get<PlayerSettings>();
        EXPECT_EQ(s.TextSize(), 100);
        EXPECT_FALSE(s.IsColourBlind());
        EXPECT_FALSE(s.IsReducedMotion());
        EXPECT_EQ(s.HapticsStrength(), 100);
        EXPECT_FALSE(rt.GetPrefs().HasKey(PlayerSettings::kTextSize));  // nothing written

        // Two steps lead from 100 to 150, and the text table's scale follows as 150 / 100 = 1.5.
        s.NextTextSize();
        s.NextTextSize();
        EXPECT_EQ(s.TextSize(), 150);
        EXPECT_FLOAT_EQ(rt.Get<TextTable>().TextScale(), 1.5f);
        s.NextHapticsStrength();  // after the last, the first
        EXPECT_EQ(s.HapticsStrength(), 150);
        s.NextHapticsStrength();
        EXPECT_EQ(s.HapticsStrength(), 50);
        // 75 is neither rounded nor clamped to a neighbour; the 50 chosen before stays.
        s.SetHapticsStrength(75);  // not a choice: refused
        EXPECT_EQ(s.HapticsStrength(), 50);
        s.SetColourBlind(true);
        s.SetReducedMotion(true);
    }
    Runtime rt({.dataDir = dir});  // the next launch reads them back
    PlayerSettings& s = rt.Get<PlayerSettings>();
    EXPECT_EQ(s.TextSize(), 150);
    EXPECT_FLOAT_EQ(rt.Get<TextTable>().TextScale(), 1.5f);
    EXPECT_TRUE(s.IsColourBlind());
    EXPECT_TRUE(s.IsReducedMotion());
    EXPECT_TRUE(PlayerSettings::ReducedMotion());
    EXPECT_EQ(s.HapticsStrength(), 50);
    EXPECT_EQ(rt.GetPrefs().GetInt(PlayerSettings::kColourBlind), 1);
}

TEST(PlayerSettings, ATamperedValueLogsOneLineNamingTheKeyAndPlaysWithTheDefault) {
    Runtime rt;
    rt.GetPrefs().SetInt(PlayerSettings::kTextSize, 400);
    // A switch is stored as 0 or 1, so 7 must not count as true.
    rt.GetPrefs().SetInt(PlayerSettings::kReducedMotion, 7);
    rt.GetPrefs().SetInt(PlayerSettings::kHapticsStrength, -1);
    // Capturing begins before the settings are first requested, so no error line is missed.
    LogCapture log;
    PlayerSettings& s = rt.Get<PlayerSettings>();
    EXPECT_EQ(s.TextSize(), 100);
    EXPECT_FALSE(s.IsReducedMotion());
    EXPECT_EQ(s.HapticsStrength(), 100);
    EXPECT_FLOAT_EQ(rt.Get<TextTable>().TextScale(), 1.f);
    // Must be an ASSERT: the lines below index three entries, which would not exist if fewer were
    // logged.
    ASSERT_EQ(log.Errors().size(), 3u) << log.Errors().back();
    EXPECT_NE(log.Errors()[0].find("TextSize = 400"), std::string::npos) << log.Errors()[0];
    EXPECT_NE(log.Errors()[1].find("ReducedMotion = 7"), std::string::npos) << log.Errors()[1];
    EXPECT_NE(log.Errors()[2].find("HapticsStrength = -1"), std::string::npos);
    EXPECT_EQ(rt.GetPrefs().GetInt(PlayerSettings::kTextSize), 400);  // kept until changed
}
