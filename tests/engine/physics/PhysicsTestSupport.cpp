/*
 * Applies TIPTOE_COMPONENT to HookRecorder in one place, outside the shared header.
 */
#include "PhysicsTestSupport.h"

#include "engine/core/Reflection.h"

namespace physicstest {
TIPTOE_COMPONENT(HookRecorder);
}  // namespace physicstest
