/*
 * Registers with the reflection system a component that adds no data or behaviour.
 */
#include "engine/ui/ViewCover.h"

#include "engine/core/Reflection.h"

namespace engine {

TIPTOE_COMPONENT(ViewCover);

}  // namespace engine
