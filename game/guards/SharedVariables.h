/*
 * Wraps references to guard-side objects in one small class per type, so that tasks can hold them
 * as typed fields. Each class passes itself and its engine::Ref type to engine::SharedVariableOf
 * and adds only the base's constructors. Tasks read the object with GetValue().Get() and must cope
 * with null, since a variable may be left unbound.
 */
#pragma once

// The guards' behaviour-tree variable types: each holds one reference (empty by default) to a
// guard-side object, so that tree variables such as "Victim" or "ReturnObject" can name them.

#include "engine/bt/SharedVariable.h"
#include "engine/core/Ref.h"
#include "engine/nav/NavAgent.h"
#include "engine/spline/PathManager.h"
#include "engine/spline/splineMove.h"
#include "game/guards/CharacterAI.h"
#include "game/guards/FieldOfViewVisualization.h"
#include "game/guards/Shooter.h"
#include "game/player/Character.h"
#include "game/player/HoldableObject.h"

namespace game {

// Naming the class as its own first template argument gives each variable type a separate base,
// even where two of them would store the same kind of reference.
class SharedAIPath : public engine::SharedVariableOf<SharedAIPath, engine::Ref<engine::NavAgent>> {
public:
    using SharedVariableOf::SharedVariableOf;
};

class SharedCharacter : public engine::SharedVariableOf<SharedCharacter, engine::Ref<Character>> {
public:
    using SharedVariableOf::SharedVariableOf;
};

class SharedCharacterAI
    : public engine::SharedVariableOf<SharedCharacterAI, engine::Ref<CharacterAI>> {
public:
    using SharedVariableOf::SharedVariableOf;
};

class SharedFieldOfViewVisualization
    : public engine::SharedVariableOf<SharedFieldOfViewVisualization,
                                      engine::Ref<FieldOfViewVisualization>> {
public:
    using SharedVariableOf::SharedVariableOf;
};

class SharedHoldableObject
    : public engine::SharedVariableOf<SharedHoldableObject, engine::Ref<HoldableObject>> {
public:
    using SharedVariableOf::SharedVariableOf;
};

// Holds the waypoint container, whereas the similarly named SharedAIPath holds a navigation agent.
class SharedPath : public engine::SharedVariableOf<SharedPath, engine::Ref<engine::PathManager>> {
public:
    using SharedVariableOf::SharedVariableOf;
};

class SharedShooter : public engine::SharedVariableOf<SharedShooter, engine::Ref<Shooter>> {
public:
    using SharedVariableOf::SharedVariableOf;
};

class SharedSplineMove
    : public engine::SharedVariableOf<SharedSplineMove, engine::Ref<engine::splineMove>> {
public:
    using SharedVariableOf::SharedVariableOf;
};

}  // namespace game
