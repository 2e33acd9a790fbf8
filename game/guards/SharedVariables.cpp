/*
 * Gives each shared-variable class of the header its one TIPTOE_SHARED_VARIABLE line, so a class
 * added there needs its line here too.
 */
#include "game/guards/SharedVariables.h"

namespace game {

TIPTOE_SHARED_VARIABLE(SharedAIPath);
TIPTOE_SHARED_VARIABLE(SharedCharacter);
TIPTOE_SHARED_VARIABLE(SharedCharacterAI);
TIPTOE_SHARED_VARIABLE(SharedFieldOfViewVisualization);
TIPTOE_SHARED_VARIABLE(SharedHoldableObject);
TIPTOE_SHARED_VARIABLE(SharedPath);
TIPTOE_SHARED_VARIABLE(SharedShooter);
TIPTOE_SHARED_VARIABLE(SharedSplineMove);

}  // namespace game
