#pragma once

// What a guard does at each node of its patrol, in words for the inspector's patrol rows.

#include <string>
#include <vector>

namespace game {
class SplineMoveController;
}

namespace editor {

struct PatrolNodeRow {
    int nodeIndex = 0;
    std::string source;  // "Patrols/TurnAtEnd", "own", or "none"
    std::string text;    // "wait 1.2 s, turn 60° in 0.8 s"
};

// One row per entry of the controller's node list, in its order.
std::vector<PatrolNodeRow> PatrolNodeRows(const game::SplineMoveController& controller);

}  // namespace editor
