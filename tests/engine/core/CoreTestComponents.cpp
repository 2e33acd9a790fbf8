/*
 * Applies the component macro to both shared test components in one translation unit.
 */
#include "CoreTestComponents.h"

namespace coretest {
TIPTOE_COMPONENT(Recorder);
TIPTOE_COMPONENT(Fields);
}  // namespace coretest
