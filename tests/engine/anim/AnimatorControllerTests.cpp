/*
 * Checks how the loader refuses bad animator controllers. One good JSON text is turned into a
 * dozen broken variants, each by a single edit, and each variant is written to a temporary assets
 * folder and loaded through Resources. A refused load has to return null and log exactly one line
 * that names the file, the path of the field and the problem. The good text is then loaded as a
 * control, and an override controller that refers to it has to be refused in the same way.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/anim/AnimatorOverrideController.h"
#include "engine/anim/RuntimeAnimatorController.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {
// A controller that loads; each broken case below changes one thing in it.
const char* kGood = R"({ "type": "AnimatorController",
  "parameters": [ { "name": "Go", "type": "Trigger" }, { "name": "Speed", "type": "Float" } ],
  "layers": [ { "states": [
    { "name": "A", "clip": { "name": "A", "length": 1, "events": [ { "time": 0.5, "name": "E" } ] },
      "speedParameter": "Speed",
      "transitions": [ { "destination": "B", "conditions": [ { "parameter": "Go", "mode": "If" } ] } ] },
    { "name": "B" } ] } ] })";

// Swaps the first match only. A pattern that has gone missing from kGood fails the test and gives
// the text back unchanged, so an edit to kGood cannot quietly turn a broken case into a good one.
std::string Replace(std::string s, const std::string& from, const std::string& to) {
    const size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? s : s.replace(at, from.size(), to);
}
}  // namespace

TEST(AnimatorController, BrokenFileGivesOneErrorNamingFileAndField) {
    // The process id keeps test processes that run at the same time out of each other's folder.
    const fs::path root = fs::temp_directory_path() / ("tiptoe-anim-" + std::to_string(::getpid()));
    fs::create_directories(root / "Animations");
    struct Case {
        std::string json, field, problem;
    };
    // The error belongs where the value is used, not where it is declared: turning Speed into a
    // Bool is reported at the state's speedParameter. In the "layers": 3 case the old list moves
    // under "x", so the text still parses and the wrong type is what gets reported.
    const std::vector<Case> cases = {
        {Replace(kGood, R"("destination": "B")", R"("destination": "C")"),
         "layers[0].states[0].transitions[0].destination", "no state called 'C'"},
        {Replace(kGood, R"("parameter": "Go")", R"("parameter": "Jump")"),
         "layers[0].states[0].transitions[0].conditions[0].parameter",
         "no parameter called 'Jump'"},
        {Replace(kGood, R"("mode": "If")", R"("mode": "IfNot")"),
         "layers[0].states[0].transitions[0].conditions[0].mode", "Trigger"},
        {Replace(kGood, R"("mode": "If")", R"("mode": "Sometimes")"),
         "layers[0].states[0].transitions[0].conditions[0].mode", "'Sometimes' is not one of"},
        {Replace(kGood, R"("type": "Float")", R"("type": "Bool")"),
         "layers[0].states[0].speedParameter", "not a Float"},
        {Replace(kGood, R"("time": 0.5)", R"("time": 1.5)"),
         "layers[0].states[0].clip: events[0].time", "outside"},
        {Replace(kGood, R"("name": "B" })",
                 R"("name": "B", "behaviours": [ { "type": "Nobody" } ] })"),
         "layers[0].states[1].behaviours[0].type", "no state behaviour called 'Nobody'"},
        {Replace(kGood, R"("name": "B" })", R"("name": "A" })"), "layers[0].states[1].name",
         "a second state"},
        {Replace(kGood, R"(, "conditions": [ { "parameter": "Go", "mode": "If" } ])", ""),
         "layers[0].states[0].transitions[0]", "needs an exit time"},
        {Replace(kGood, R"("length": 1)", R"("lenght": 1)"), "layers[0].states[0].clip: lenght",
         "no such field"},
        {Replace(kGood, R"("layers": [)", R"("layers": 3, "x": [)"), "layers", "expected a list"},
        {std::string(kGood).substr(0, 40), "malformed JSON", ""},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string name = "Broken" + std::to_string(i);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the load reads it.
        std::ofstream(root / "Animations" / (name + ".json")) << cases[i].json;
        Runtime rt({.assetsDir = root.string()});
        LogCapture log;
        EXPECT_EQ(Resources::Load<RuntimeAnimatorController>("Animations/" + name), nullptr)
            << name;
        // Fatal, because the next line reads the first entry. A second message about the same
        // mistake fails here too.
        ASSERT_EQ(log.Errors().size(), 1u) << name;
        const std::string line = log.Errors()[0];
        EXPECT_NE(line.find(name + ".json"), std::string::npos) << line;
        EXPECT_NE(line.find(cases[i].field), std::string::npos) << line;
        EXPECT_NE(line.find(cases[i].problem), std::string::npos) << line;
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    }
    // The unbroken controller loads.
    std::ofstream(root / "Animations" / "Good.json") << kGood;
    Runtime rt({.assetsDir = root.string()});
    LogCapture log;
    EXPECT_NE(Resources::Load<AnimatorController>("Animations/Good"), nullptr);
    EXPECT_TRUE(log.Errors().empty());
    // An override of a clip the controller does not play is refused too.
    std::ofstream(root / "Animations" / "Over.json")
        << R"({ "type": "AnimatorOverrideController", "controller": "@Animations/Good",
                "overrides": [ { "original": "Z", "clip": { "name": "Z2", "length": 1 } } ] })";
    EXPECT_EQ(Resources::Load<AnimatorOverrideController>("Animations/Over"), nullptr);
    // The log still covers the load of Good, so a count of one also shows that loading the
    // override added a single error.
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("Over.json: AnimatorOverrideController.overrides[0].original"),
              std::string::npos)
        << log.Errors()[0];
    fs::remove_all(root);
}
