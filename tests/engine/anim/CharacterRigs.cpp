/*
 * Applies the state-behaviour macro in one source file, outside the shared header.
 */
#include "CharacterRigs.h"

namespace animtest {
TIPTOE_STATE_BEHAVIOUR(StateBehaviourEvent);
}
