#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Runtime.h"
#include "engine/ui/Text.h"
#include "game/core/EventManager.h"
#include "game/level/Level.h"
#include "game/level/LevelController.h"
#include "game/core/FormattedText.h"

using namespace engine;
using namespace game;

namespace {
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
    l.f->additionalParametres = {{false}, {true}};
    l.f->Refresh();
    EXPECT_EQ(l.text->text, "a/B");
}

TEST(FormattedText, FormattingErrorsKeepThePreviousText) {
    Label l;
    l.f->values = {"7"};
    l.f->SetValue("8");
    EXPECT_EQ(l.text->text, "8");
    l.f->format = "{1} left";
    l.f->SetValue("9");
    EXPECT_EQ(l.text->text, "8");
    l.f->format = "{0";
    l.f->Refresh();
    EXPECT_EQ(l.text->text, "8");
    l.f->format = "{0}";
    l.f->SetValue(3, "x");  // beyond the values: nothing
    EXPECT_EQ(l.f->values, (std::vector<std::string>{"9"}));
}

TEST(LevelControllerLabel, ShowsThePlayersNumberNotTheLoadedLevel) {
    namespace fs = std::filesystem;
    std::string dir = ::testing::TempDir() + "/label_levels";
    fs::create_directories(dir + "/Levels");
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
    f->values = {""};
    levels->levelIndexText = f;
    LevelController::OverrideCurrentPrefsIndex(51);
    EXPECT_EQ(levels->GetCurrentLevel()->GetName(), "Level31");
    EXPECT_EQ(text->text, "Level 51");
}
