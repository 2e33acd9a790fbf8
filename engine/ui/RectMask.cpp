#include "engine/ui/RectMask.h"

#include "engine/core/Reflection.h"

namespace engine {

// Templates switch clipping on for a scroll view's viewport.
TIPTOE_COMPONENT(RectMask);

}  // namespace engine
