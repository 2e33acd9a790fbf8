#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "UITestSupport.h"
#include "engine/core/JsonFile.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Resources.h"
#include "engine/ui/Font.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextTable.h"

using namespace engine;
using namespace uitest;
namespace fs = std::filesystem;

namespace {

// A resources root with an English and a German table; German lacks "only.english".
std::string TablesDir(const std::string& germanTable = "") {
    const std::string dir = ::testing::TempDir() + "/texttable_" +
                            ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir);
    fs::create_directories(dir + "/Text");
    std::ofstream(dir + "/Text/en.json") << R"({"title": "Settings", "only.english": "Only",
        "coins": {"one": "{0} coin", "other": "{0} coins"}, "pair": "{1} and {0}"})";
    std::ofstream(dir + "/Text/de.json") << (germanTable.empty() ? R"({"title": "Einstellungen",
        "coins": {"one": "{0} Münze", "other": "{0} Münzen"}, "pair": "{1} und {0}"})"
                                                                 : germanTable);
    std::ofstream(dir + "/Text/pt-BR.json") << R"({"coins": {"one": "{0} moeda",
        "other": "{0} moedas"}})";
    return dir;
}

}  // namespace

TEST(TextTable, PluralCategoriesOfEachShippedLanguage) {
    struct Case {
        const char* language;
        long long n;
        const char* category;
    };
    for (const Case& c : std::vector<Case>{{"en", 1, "one"},
                                           {"en", 0, "other"},
                                           {"en", 2, "other"},
                                           {"de", 1, "one"},
                                           {"es", 21, "other"},
                                           {"pt-BR", 0, "one"},
                                           {"pt-BR", 1, "one"},
                                           {"pt-BR", 2, "other"},
                                           {"ja", 1, "other"}})
        EXPECT_EQ(TextTable::PluralCategory(c.language, c.n), c.category)
            << c.language << " " << c.n;
    EXPECT_EQ(TextTable::PluralCategories("ja"), std::vector<std::string>{"other"});
    EXPECT_EQ(TextTable::PluralCategories("pt-BR"), (std::vector<std::string>{"one", "other"}));
}

TEST(TextTable, SystemLocaleMatchesTheNearestShippedTable) {
    const std::vector<std::string> shipped{"en", "de", "es", "ja", "pt-BR"};
    using Locales = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        Locales locales;
        const char* chosen;
    };
    for (const Case& c : std::vector<Case>{
             {{{"pt", "BR"}}, "pt-BR"},
             {{{"pt", "PT"}}, "pt-BR"},  // the language's table when the country has none
             {{{"es", "MX"}}, "es"},
             {{{"DE", "at"}}, "de"},
             {{{"fr", "FR"}, {"ja", ""}}, "ja"},  // the first preference that is shipped
             {{{"fr", "FR"}}, "en"},
             {{}, "en"}})
        EXPECT_EQ(TextTable::MatchLocale(c.locales, shipped), c.chosen)
            << (c.locales.empty() ? "none" : c.locales[0].first + "_" + c.locales[0].second);
}

TEST(TextTable, AMissingKeyShowsEnglishAndLogsOnceAnUnknownOneShowsItself) {
    Runtime rt({.assetsDir = TablesDir()});
    TextTable& table = rt.Get<TextTable>();
    EXPECT_EQ(table.Languages(), (std::vector<std::string>{"en", "de", "pt-BR"}));
    ASSERT_TRUE(table.SetLanguage("de"));
    LogCapture log;
    EXPECT_EQ(table.Get("title"), "Einstellungen");
    EXPECT_EQ(table.Get("only.english"), "Only");
    EXPECT_EQ(table.Get("only.english"), "Only");
    EXPECT_EQ(table.Get("no.such.key"), "no.such.key");
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                               "Text key only.english is missing from de.json; English shown",
                               "Text key no.such.key is in no table"}));
    EXPECT_EQ(table.Plural("coins", 1), "1 Münze");
    EXPECT_EQ(table.Plural("coins", 0), "0 Münzen");
    EXPECT_EQ(table.Format("pair", {"a", "b"}), "b und a");
    ASSERT_TRUE(table.SetLanguage("pt-BR"));
    EXPECT_EQ(table.Plural("coins", 0), "0 moeda");
    EXPECT_FALSE(table.SetLanguage("fr"));
    EXPECT_EQ(table.Language(), "pt-BR");
    EXPECT_EQ(rt.GetPrefs().GetString(TextTable::kLanguageKey), "pt-BR");
}

TEST(TextTable, StoredLanguageWinsAndABadOneOrABrokenTableLogsOneLine) {
    {
        Runtime rt({.assetsDir = TablesDir()});
        rt.GetPrefs().SetString(TextTable::kLanguageKey, "de");
        EXPECT_EQ(rt.Get<TextTable>().Language(), "de");
    }
    {
        Runtime rt({.assetsDir = TablesDir()});
        rt.GetPrefs().SetString(TextTable::kLanguageKey, "../../etc/passwd");
        LogCapture log;
        EXPECT_NE(rt.Get<TextTable>().Language(), "../../etc/passwd");
        EXPECT_EQ(log.Errors(),
                  std::vector<std::string>{
                      "Settings: Language '../../etc/passwd' is not a shipped language"});
    }
    {
        const std::string dir = TablesDir(R"({"title": 5, "coins": {"one": "x"}, "pair": "ok"})");
        Runtime rt({.assetsDir = dir});
        LogCapture log;
        TextTable& table = rt.Get<TextTable>();
        ASSERT_TRUE(table.SetLanguage("de"));
        EXPECT_EQ(log.Count("de.json: title: not a text or plural forms"), 1);
        EXPECT_EQ(log.Count("de.json: coins: not a text or plural forms"), 1);
        EXPECT_EQ(table.Get("pair"), "ok");
        EXPECT_EQ(table.Get("title"), "Settings");
    }
    {
        Runtime rt({.assetsDir = TablesDir("{ not json")});
        LogCapture log;
        ASSERT_TRUE(rt.Get<TextTable>().SetLanguage("de"));
        ASSERT_EQ(log.Errors().size(), 1u);
        EXPECT_NE(log.Errors()[0].find("/Text/de.json"), std::string::npos) << log.Errors()[0];
        EXPECT_EQ(rt.Get<TextTable>().Get("title"), "Settings");
    }
}

TEST(TextTable, ALabelWithAKeyFollowsTheLanguageAndSetTextReplacesTheKey) {
    Runtime rt({.assetsDir = TablesDir()});
    Canvas* canvas = MakeCanvas(rt, 1080, 1920);
    Text* label = MakeRect("Label", T(canvas), {600, 100})->GetSceneObject()->AddComponent<Text>();
    label->key = "title";
    rt.Get<TextTable>().SetLanguage("en");
    EXPECT_EQ(label->GetText(), "Settings");
    rt.Get<TextTable>().SetLanguage("de");
    EXPECT_EQ(label->GetText(), "Einstellungen");
    label->SetText("42");
    EXPECT_EQ(label->GetText(), "42");
    EXPECT_TRUE(label->key.empty());
}

// Best fit keeps a label on one line while it can shrink a little, then wraps it; the player's
// text size grows labels only as far as their boxes allow; a word longer than the line is
// reported as broken, so a layout check can catch it.
TEST(TextFit, ShrinksBeforeWrappingGrowsWithTextSizeWithinItsBox) {
    Runtime rt({.assetsDir = TablesDir()});
    Canvas* canvas = MakeCanvas(rt, 1080, 1920);
    RectTransform* box = MakeRect("Label", T(canvas), {400, 150});
    Text* t = box->GetSceneObject()->AddComponent<Text>();
    t->resizeTextForBestFit = true;
    t->resizeTextMaxSize = 60;
    t->resizeTextMinSize = 20;
    t->SetText("Weitermachen");
    // A box a little narrower than the word at its largest size.
    const float wordWidth = t->Layout(60, 1e9f, false)[0].width;
    box->sizeDelta = {wordWidth * 0.9f, 150};

    Text::Fit fit = t->EffectiveFit();  // one line, a little smaller
    EXPECT_FALSE(fit.wrap);
    EXPECT_LT(fit.size, 60);
    EXPECT_GE(fit.size, 50);
    const int longWordSize = fit.size;

    t->SetText("Keep out of the guards' view cones");  // too long for one line: wraps
    fit = t->EffectiveFit();
    EXPECT_TRUE(fit.wrap);
    EXPECT_GE(t->EffectiveLines().size(), 2u);

    t->SetText("Go");
    EXPECT_EQ(t->EffectiveFontSize(), 60);
    rt.Get<TextTable>().SetTextScale(1.5f);
    EXPECT_EQ(t->EffectiveFontSize(), 90);
    t->SetText("Weitermachen");  // no room to grow: stays as at 100 %
    EXPECT_EQ(t->EffectiveFontSize(), longWordSize);
    for (const Text::Line& line : t->EffectiveLines())
        EXPECT_LE(line.width, box->sizeDelta.x + 0.01f);

    Text* narrow =
        MakeRect("Narrow", T(canvas), {120, 400})->GetSceneObject()->AddComponent<Text>();
    narrow->fontSize = 40;
    narrow->SetText("Einstellungen");
    const auto lines = narrow->Layout(40, 120);
    ASSERT_GT(lines.size(), 1u);
    EXPECT_TRUE(lines[0].brokenWord);
    narrow->SetText("\u8a2d\u5b9a\u8a2d\u5b9a\u8a2d\u5b9a");  // Japanese breaks anywhere
    for (const Text::Line& line : narrow->Layout(40, 120)) EXPECT_FALSE(line.brokenWord);
}

// Japanese may break anywhere, but one character alone on the last line ("ニンジャを購 / 入", the
// buy button's name at 150 %) gives way to one smaller line when that fits.
TEST(TextFit, NoJapaneseCharacterIsLeftAloneOnTheLastLine) {
    Runtime rt({.assetsDir = std::string(TIPTOE_SOURCE_DIR) + "/assets"});
    Canvas* canvas = MakeCanvas(rt, 1080, 1920);
    RectTransform* box = MakeRect("Name", T(canvas), {180, 64});
    Text* t = box->GetSceneObject()->AddComponent<Text>();
    t->resizeTextForBestFit = true;
    t->resizeTextMaxSize = 48;
    t->resizeTextMinSize = 16;
    t->SetText("\u30cb\u30f3\u30b8\u30e3\u3092\u8cfc\u5165");  // ニンジャを購入
    // The case is real: some size wraps it into the box with the last character alone.
    bool orphanFits = false;
    for (int size = 16; size <= 48; ++size) {
        const auto lines = t->Layout(size, 180, true);
        orphanFits = orphanFits || (lines.size() == 2 && lines.back().chars.size() == 1 &&
                                    t->HeightOf(size, 2) <= 64);
    }
    ASSERT_TRUE(orphanFits);
    const auto lines = t->EffectiveLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_GT(lines.back().chars.size(), 1u);
    for (const Text::Line& line : lines) EXPECT_LE(line.width, 180.01f);
    EXPECT_LE(t->HeightOf(t->EffectiveFit().size, lines.size()), 64.01f);
}

// Every character of every shipped table can be drawn: DejaVu for the Latin scripts, the
// fallback cut from Noto Sans CJK (made by the build) for Japanese.
TEST(TextTable, EveryCharacterOfTheShippedTablesHasAGlyph) {
    Runtime rt({.assetsDir = std::string(TIPTOE_SOURCE_DIR) + "/assets"});
    TextTable& table = rt.Get<TextTable>();
    ASSERT_GE(table.Languages().size(), 5u);
    std::shared_ptr<Font> bold = Resources::Load<Font>("Fonts/DejaVuSans-Bold");
    ASSERT_TRUE(bold);
    ASSERT_TRUE(Font::Default()->Fallback()) << "assets/Fonts/Fallback.otf: made by the build";
    const std::string text =
        ReadFileCapped(std::string(TIPTOE_SOURCE_DIR) + "/assets/Text/ja.json", 1 << 20);
    int japanese = 0;
    for (std::uint32_t cp : DecodeUtf8(text)) {
        if (cp < 0x20) continue;
        EXPECT_TRUE(Font::Default()->HasGlyph(cp)) << std::hex << cp;
        EXPECT_TRUE(bold->HasGlyph(cp)) << std::hex << cp;
        japanese += cp >= 0x3000;
    }
    EXPECT_GT(japanese, 100);
    // A fallback glyph is drawn at the primary font's em, not the CJK face's own line height.
    EXPECT_NEAR(Font::Default()->Advance(0x8a2d, 100), 100 / 1.164f, 2.f);
}
