#pragma once

// What the guard tasks share: finding the guard a task works for.

#include "engine/bt/Task.h"
#include "game/guards/SharedVariables.h"

namespace game::guard_tasks {

// The guard of a task: its bound characterAI, else the CharacterAI on the tree's own object
// (so a tree need not have the guard handed to it).
inline CharacterAI* GuardOf(const engine::Task& task, const SharedCharacterAI& characterAI) {
    if (CharacterAI* ai = characterAI.GetValue().Get()) return ai;
    return task.GetComponent<CharacterAI>();
}

}  // namespace game::guard_tasks
