#pragma once

// New levels and their file names: the game finds levels by number, "Levels/Level{n} Variant".

#include <optional>
#include <string>

namespace editor {

// The number of a level file ("…/Levels/Level12 Variant.json" is 12), or none.
std::optional<int> LevelNumberOf(const std::string& file);
// The file of the first level number from 1 on that has no file in the resources' Levels
// folder (nor a recovery copy of an unsaved new level there).
std::string NextFreeLevelFile(const std::string& assetsRoot);
// An empty room: a floor, four walls, the player, a crate and its place, the crate as the one
// mission step. Its navmesh is not baked yet.
std::string NewLevelText(const std::string& name);

}  // namespace editor
