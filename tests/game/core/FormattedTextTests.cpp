/*
 * Checks how a label's text is made from a format and its values, first through the component,
 * then through the formatter alone, then through a level controller. The component cases share a
 * fixture that puts a text and its formatter on one object, and they read the visible text after
 * each change. A format that fails must leave the last good text standing, which is why those
 * steps build on each other and can't be reordered. The level case writes its own level files
 * before it starts a runtime on them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Runtime.h"
#include "engine/ui/Text.h"
#include "game/core/CompositeFormat.h"
#include "game/core/EventManager.h"
#include "game/core/FormattedText.h"
#include "game/level/Level.h"
#include "game/level/LevelController.h"

using namespace engine;
using namespace game;

namespace {
// Members are initialised in the order they are declared, so the runtime must stay first: the
// object and its components are created while it is already running.
struct Label {
    Runtime rt;
    SceneObject* o = SceneObject::Create("label");
    Text* text = o->AddComponent<Text>();
    FormattedText* f = o->AddComponent<FormattedText>();
};
}  // namespace

TEST(FormattedText, UpperCasesChosenPositions) {
    Label l;
    l.f->format = "{0}/{1}";
    l.f->values = {"a", "b"};
    // Entries match the values by position: the second one is true, so "b" becomes "B" while "a"
    // stays as it is.
    l.f->additionalParametres = {{false}, {true}};
    l.f->Refresh();
    EXPECT_EQ(l.text->text, "a/B");
}

TEST(FormattedText, FormattingErrorsKeepThePreviousText) {
    Label l;
    l.f->values = {"7"};
    // No format has been set yet, so the default one shows the first value by itself.
    l.f->SetValue("8");
    EXPECT_EQ(l.text->text, "8");
    // Index 1 has no value behind it, so formatting fails. The "9" is stored all the same, as the
    // last check of this test shows.
    l.f->format = "{1} left";
    l.f->SetValue("9");
    EXPECT_EQ(l.text->text, "8");
    // A brace that is never closed fails in the same way as a missing index.
    l.f->format = "{0";
    l.f->Refresh();
    EXPECT_EQ(l.text->text, "8");
    l.f->format = "{0}";
    l.f->SetValue(3, "x");  // beyond the values: nothing
    EXPECT_EQ(l.f->values, (std::vector<std::string>{"9"}));
}

// Composite formatting beyond {N}: alignment pads to a width (right-aligned when positive,
// left-aligned when negative, counted in characters), format strings shape numbers, and a text
// that is no number keeps its characters whatever the format.
TEST(FormattedText, AlignmentAndFormatStrings) {
    struct Case {
        const char* format;
        std::vector<std::string> values;
        // Empty when the whole format is refused, which is not the same as an empty text. For a
        // number, the format string applies before the padding: "7" through {0,5:000} becomes
        // "007", then two spaces bring it to five.
        std::optional<std::string> expected;
    } cases[] = {
        {"[{0,4}]", {"7"}, "[   7]"},
        {"[{0,-4}]", {"7"}, "[7   ]"},
        {"[{0,2}]", {"12345"}, "[12345]"},
        {"[{0,3}]", {"\xc3\xa9"}, "[  \xc3\xa9]"},
        {"{0:000}", {"7"}, "007"},
        {"{0:000}", {"1234"}, "1234"},
        {"{0:000}", {"-7"}, "-007"},
        {"{0,5:000}", {"7"}, "  007"},
        {"{0:#,##0}", {"1234567"}, "1,234,567"},
        {"{0:0.00}", {"2.5"}, "2.50"},
        {"{0:#.##}", {"0.5"}, ".5"},
        {"{0:00.#}", {"3"}, "03"},
        {"{0:Lv 00}", {"4"}, "Lv 04"},
        {"{0:'#'0}", {"4"}, "#4"},
        {"{0:D4}", {"42"}, "0042"},
        {"{0:N0}", {"12500"}, "12,500"},
        {"{0:F1}", {"2"}, "2.0"},
        {"{0:X}", {"255"}, "FF"},
        {"{0:000}", {"Hat"}, "Hat"},
        {"{0} of {1,3:00}", {"a", "5"}, "a of  05"},
        {"{0:0%}", {"5"}, std::nullopt},
        {"{0:Q}", {"5"}, std::nullopt},
        {"{0:D}", {"2.5"}, std::nullopt},
        {"{0,x}", {"5"}, std::nullopt},
        {"{0,100000}", {"5"}, std::nullopt},
        {"{0:0{1}}", {"5", "6"}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatComposite(c.format, c.values), c.expected) << c.format;
}

TEST(LevelControllerLabel, ShowsThePlayersNumberNotTheLoadedLevel) {
    namespace fs = std::filesystem;
    std::string dir = ::testing::TempDir() + "/label_levels";
    fs::create_directories(dir + "/Levels");
    // Each temporary stream closes at the end of its statement, so the files are complete before
    // the runtime below opens the folder.
    for (int i = 1; i <= 50; ++i)
        std::ofstream(dir + "/Levels/Level" + std::to_string(i) + " Variant.json")
            << R"({"name": "Level)" << i << R"(", "components": [{"type": "Level"}]})";
    Runtime rt({.assetsDir = dir});
    SceneObject::Create("bus")->AddComponent<EventManager>();
    auto* levels = SceneObject::Create("levels")->AddComponent<LevelController>();
    auto* label = SceneObject::Create("label");
    auto* text = label->AddComponent<Text>();
    auto* f = label->AddComponent<FormattedText>();
    f->format = "Level {0}";
    // One slot has to exist, because setting a value beyond the list does nothing.
    f->values = {""};
    levels->levelIndexText = f;
    // One past the 50 files: Level31 is loaded, yet the label must say 51.
    LevelController::OverrideCurrentPrefsIndex(51);
    EXPECT_EQ(levels->GetCurrentLevel()->GetName(), "Level31");
    EXPECT_EQ(text->text, "Level 51");
}
