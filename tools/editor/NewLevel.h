#pragma once

// New levels and their file names: the game finds levels by number, "Levels/Level{n} Variant".

#include <optional>
#include <string>
#include <vector>

namespace editor {

// The number of a level file ("…/Levels/Level12 Variant.json" is 12), or none.
std::optional<int> LevelNumberOf(const std::string& file);
// The file of the first level number from 1 on that has no file in the resources' Levels
// folder (nor a recovery copy of an unsaved new level there).
std::string NextFreeLevelFile(const std::string& assetsRoot);
// A level file of the resources' Levels folder, as the Open menu lists it.
struct LevelFile {
    std::string path;   // resources path, "Levels/Level4 Variant"
    std::string error;  // why it cannot be opened (not JSON), or empty
};
// Every JSON file of the Levels folder: numbered levels by number (2 before 10), then the
// others by name; broken files with the reason.
std::vector<LevelFile> LevelFiles(const std::string& assetsRoot);

// An empty room: a floor, four walls, the player, a crate and its place, the crate as the one
// mission step. Its navmesh is not baked yet.
std::string NewLevelText(const std::string& name);

}  // namespace editor
