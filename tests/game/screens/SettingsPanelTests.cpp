/*
 * Drives the settings widgets inside a live Runtime and checks what a player would see against
 * what is stored. Each button works on engine state that a later frame turns into label text, so
 * the first test steps the Runtime between a change and reading a label. The toggles are read back
 * directly, without a frame.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Prefs.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextTable.h"
#include "game/core/PlayerSettings.h"
#include "game/screens/AccessibilityToggle.h"
#include "game/screens/SettingChoice.h"

using namespace engine;
using namespace game;

namespace {
struct Choice {
    SettingChoice* choice;
    Text* value;
};
Choice MakeChoice(SettingChoice::Setting setting) {
    SceneObject* o = SceneObject::Create("Choice");
    auto* c = o->AddComponent<SettingChoice>();
    c->setting = setting;
    c->valueText = o->AddComponent<Text>();
    return {c, c->valueText.Get()};
}
}  // namespace

// The language button steps through the shipped tables, each named in its own language, and
// the whole interface follows; the text size and vibration buttons show their choice in the
// current language.
TEST(SettingsPanel, ChoicesStepThroughTheirValuesAndShowThemInTheCurrentLanguage) {
    Runtime rt({.assetsDir = std::string(TIPTOE_SOURCE_DIR) + "/assets"});
    rt.Get<TextTable>().SetLanguage("en");
    Choice language = MakeChoice(SettingChoice::Setting::Language);
    Choice size = MakeChoice(SettingChoice::Setting::TextSize);
    Choice haptics = MakeChoice(SettingChoice::Setting::HapticsStrength);
    std::vector<std::string> names;
    // The label is read before Next, so the first name belongs to "en", and five steps through
    // five tables end at "en" again.
    for (size_t i = 0; i < rt.Get<TextTable>().Languages().size(); ++i) {
        rt.Step(1 / 60.f);
        names.push_back(language.value->GetText());
        language.choice->Next();
    }
    rt.Step(1 / 60.f);
    EXPECT_EQ(names, (std::vector<std::string>{"English", "Deutsch", "Español", "日本語",
                                               "Português (Brasil)"}));
    EXPECT_EQ(rt.Get<TextTable>().Language(), "en");  // round again
    EXPECT_EQ(size.value->GetText(), "100 %");
    EXPECT_EQ(haptics.value->GetText(), "Normal");

    // The language is set directly here, not through the button, and is still stored. Even the
    // percent format follows the table: "100 %" in English, "125%" in Japanese.
    rt.Get<TextTable>().SetLanguage("ja");
    size.choice->Next();
    haptics.choice->Next();
    rt.Step(1 / 60.f);
    EXPECT_EQ(size.value->GetText(), "125%");
    EXPECT_EQ(haptics.value->GetText(), "強");
    EXPECT_EQ(rt.GetPrefs().GetInt(PlayerSettings::kTextSize), 125);
    EXPECT_EQ(rt.GetPrefs().GetString(TextTable::kLanguageKey), "ja");
}

TEST(SettingsPanel, AccessibilitySwitchesFlipAndStoreTheirSetting) {
    Runtime rt;
    auto* colourBlind = SceneObject::Create("ColourBlind")->AddComponent<AccessibilityToggle>();
    auto* motion = SceneObject::Create("Motion")->AddComponent<AccessibilityToggle>();
    motion->option = AccessibilityToggle::Option::ReducedMotion;
    // No option is set on this toggle, so its default must be the colour-blind one for the stored
    // key below to become 1.
    EXPECT_FALSE(colourBlind->IsOn());
    colourBlind->Flip();
    EXPECT_TRUE(colourBlind->IsOn());
    EXPECT_FALSE(motion->IsOn());
    EXPECT_EQ(rt.GetPrefs().GetInt(PlayerSettings::kColourBlind), 1);
    // Two flips return to off, and the stored number has to follow both.
    motion->Flip();
    motion->Flip();
    EXPECT_FALSE(PlayerSettings::ReducedMotion());
    EXPECT_EQ(rt.GetPrefs().GetInt(PlayerSettings::kReducedMotion), 0);
}
