#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "game/core/Events.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every event name the components of a JSON tree listen for (EventHandler) or raise
// (EventManagerInvokeEvent), by component type.
void CollectEvents(const nlohmann::json& node, const std::string& type, std::set<std::string>& out) {
    if (node.is_object()) {
        if (node.value("type", "") == type && node.contains("events") && node["events"].is_array())
            for (const auto& name : node["events"])
                if (name.is_string()) out.insert(name.get<std::string>());
        for (const auto& [key, child] : node.items()) CollectEvents(child, type, out);
    } else if (node.is_array()) {
        for (const auto& child : node) CollectEvents(child, type, out);
    }
}

std::set<std::string> AssetEvents(const std::string& type) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(TIPTOE_SOURCE_DIR) / "assets")) {
        if (entry.path().extension() != ".json") continue;
        nlohmann::json tree = nlohmann::json::parse(ReadAll(entry.path()), nullptr, false);
        if (!tree.is_discarded()) CollectEvents(tree, type, names);
    }
    return names;
}

std::string GameSources() {
    std::string all;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(TIPTOE_SOURCE_DIR) / "game")) {
        const auto ext = entry.path().extension();
        if (ext == ".cpp" || ext == ".h") all += ReadAll(entry.path()) + "\n";
    }
    return all;
}

}  // namespace

// A scene that listens for a name nobody raises waits for ever without a word.
TEST(EventNames, EveryNameASceneListensForIsRaised) {
    std::set<std::string> raised(game::events::All.begin(), game::events::All.end());
    for (const std::string& name : AssetEvents("EventManagerInvokeEvent")) raised.insert(name);
    const std::set<std::string> listened = AssetEvents("EventHandler");
    EXPECT_GE(listened.size(), 8u);  // the shipped screens listen for the run's milestones
    for (const std::string& name : listened) EXPECT_TRUE(raised.count(name)) << name;
}

// Code names its events only through the constants, and every constant is raised by the code.
TEST(EventNames, CodeRaisesAndListensOnlyByTheNamedConstants) {
    const std::string code = GameSources();
    // The bus is reached as "bus->" everywhere; the animators' receivers have names of their own.
    const std::regex literal(R"re((bus->(InvokeEvent|AddListener(<[^>]*>)?|RemoveListener)|\bRaise)\(\s*")re");
    std::smatch found;
    EXPECT_FALSE(std::regex_search(code, found, literal)) << "a bus event named by a literal: " << found.str();
    for (std::string_view name : game::events::All) {
        const std::regex raise("(Raise|InvokeEvent)\\(events::" + std::string(name) + "\\b");
        EXPECT_TRUE(std::regex_search(code, raise)) << name << " is listed but never raised";
    }
}
