#pragma once

// The level's checks: what would make it play wrong or not at all, each with the object to
// blame, so a click in the Check panel selects it. Run on save and on demand.

#include <optional>
#include <string>
#include <vector>

#include "tools/editor/LevelDocument.h"

namespace editor {

class EditorSession;

struct Finding {
    std::string text;
    std::optional<NodePath> node;  // the culprit; none when it is the level as a whole
};

// Checks the open level as it is in the editor (saved or not): a navmesh missing or older
// than the colliders, places and objects the player cannot reach on the navmesh, mission steps
// without enough objects or places, guards whose cone covers the player's start, objects,
// places and guards under the HUD as the level starts (the game's camera framing the player's
// start), and references that deletes cleared. Empty when nothing is wrong.
std::vector<Finding> CheckLevel(EditorSession& session);

}  // namespace editor
