/*
 * Names, lists and generates level files. The number read from a file name orders the list, while
 * the search for a free name counts up from 1 and tests the disk. A new level is put together as
 * JSON from a floor, four walls and three template copies, and is returned as text without writing
 * a file.
 */
#include "tools/editor/NewLevel.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>

#include "tools/editor/JsonLayout.h"
#include "tools/editor/Recovery.h"

namespace editor {

namespace fs = std::filesystem;

std::optional<int> LevelNumberOf(const std::string& file) {
    // The whole name has to match, and six digits at most keep std::stoi within int. Leading zeros
    // are accepted: "Level007 Variant.json" is 7.
    static const std::regex levelFile(R"(^Level(\d{1,6}) Variant\.json$)");
    std::smatch m;
    const std::string name = fs::path(file).filename().string();
    if (!std::regex_match(name, m, levelFile)) return std::nullopt;
    return std::stoi(m[1]);
}

std::string NextFreeLevelFile(const std::string& assetsRoot) {
    const fs::path dir = fs::path(assetsRoot) / "Levels";
    for (int n = 1;; ++n) {
        const fs::path file = dir / ("Level" + std::to_string(n) + " Variant.json");
        // With Level1 and Level2 on disk and only a recovery copy of Level3, the result is Level4,
        // so the new level does not share a recovery file with the unsaved one.
        if (!fs::exists(file) && !fs::exists(RecoveryFileOf(file.string()))) return file.string();
    }
}

std::vector<LevelFile> LevelFiles(const std::string& assetsRoot) {
    std::vector<std::pair<std::pair<int, std::string>, LevelFile>> found;
    std::error_code ec;
    // A missing folder gives an empty list, not an exception.
    for (const auto& e : fs::directory_iterator(fs::path(assetsRoot) / "Levels", ec)) {
        if (!e.is_regular_file() || e.path().extension() != ".json") continue;
        LevelFile f{"Levels/" + e.path().stem().string(), {}};
        std::ifstream in(e.path());
        // A file that fails to parse stays in the list with its reason, and the loop goes on with
        // the next one.
        try {
            const Json parsed = Json::parse(in);
            if (!parsed.is_object()) f.error = "not a level: the file is no JSON object";
        } catch (const Json::exception& x) {
            f.error = std::string("not JSON: ") + x.what();
        }
        // 1 << 30 is above any six-digit number, so files without a number sort last, by path
        // among themselves.
        const int number = LevelNumberOf(e.path().string()).value_or(1 << 30);
        // The key takes its copy of f.path before f is moved from.
        found.push_back({{number, f.path}, std::move(f)});
    }
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<LevelFile> out;
    for (auto& [key, f] : found) out.push_back(std::move(f));
    return out;
}

namespace {

// The node carries the collider and its child "Look" the mesh, so scaling the look leaves the
// collider's size alone.
Json Box(const std::string& name, Json position, Json size, const char* mesh, const char* material,
         Json lookScale, bool wall) {
    Json look = {{"name", "Look"},
                 {"transform", Json::object()},
                 {"components",
                  {{{"type", "MeshFilter"}, {"mesh", std::string("@Primitives/") + mesh}},
                   {{"type", "MeshRenderer"},
                    {"sharedMaterials", {std::string("@Materials/") + material}}}}}};
    // The floor's node is at -0.5 with a collider 1 high, so its top is at 0; raising the look by
    // 0.5 puts the plane on that top. A wall's look stays at the node's centre.
    if (!wall) look["transform"]["position"] = {0, 0.5, 0};
    look["transform"]["scale"] = std::move(lookScale);
    // Index 1 is the MeshRenderer in the list above; reordering that list breaks this line.
    if (wall) look["components"][1]["castShadows"] = false;
    Json node = {{"name", name},
                 {"transform", {{"position", std::move(position)}}},
                 {"components", {{{"type", "BoxCollider"}, {"size", std::move(size)}}}},
                 {"children", {std::move(look)}}};
    if (wall) node["layer"] = 10;
    return node;
}

Json Copy(const char* templatePath, const char* name, Json position) {
    return {{"template", templatePath},
            {"name", name},
            {"transform", {{"position", std::move(position)}, {"rotation", {0, 0, 0}}}}};
}

}  // namespace

std::string NewLevelText(const std::string& name) {
    // The room of the first level: 8 by 12 metres inside walls 0.8 high.
    Json level = {
        {"name", name},
        {"components", {{{"type", "Level"}, {"steps", {"@Types/Crate"}}, {"bytes", ""}}}}};
    Json& kids = level["children"] = Json::array();
    kids.push_back(Box("Floor", {0, -0.5, 0}, {8, 1, 12}, "Plane", "Ground",
                       {FloatToJson(0.8f), 1, FloatToJson(1.2f)}, false));
    // Positions are wall centres: 4.2 less half of 0.4 puts the inner face at 4, and 6.2 gives 6,
    // leaving 8 by 12 free. The length 8.8 is 8 plus two thicknesses, so the north and south walls
    // close the corners.
    const float wx = 4.2f, wz = 6.2f, len = 8.8f, thick = 0.4f, height = 0.8f;
    struct Side {
        const char* name;
        float x, z, sx, sz;
    } sides[] = {{"WallNorth", 0, wz, len, thick},
                 {"WallSouth", 0, -wz, len, thick},
                 {"WallEast", wx, 0, thick, 12},
                 {"WallWest", -wx, 0, thick, 12}};
    for (const Side& s : sides) {
        const Json size = {FloatToJson(s.sx), FloatToJson(height), FloatToJson(s.sz)};
        // A centre at 0.4, half the height, stands the wall on the ground. `size` serves as both
        // collider size and look scale.
        kids.push_back(Box(s.name, {FloatToJson(s.x), FloatToJson(0.4f), FloatToJson(s.z)}, size,
                           "Box", "Wall", size, true));
    }
    kids.push_back(Copy("Characters/Player", "Player", {0, 0, FloatToJson(-4.5f)}));
    kids.push_back(Copy("Objects/Crate", "Crate", {FloatToJson(-1.5f), 0, FloatToJson(1.5f)}));
    kids.push_back(Copy("Objects/CratePlace", "CratePlace", {FloatToJson(1.8f), 0, 4}));
    return level.dump(1) + "\n";
}

}  // namespace editor
