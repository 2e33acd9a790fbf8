/*
 * Lets a scene component start the current runtime's attribution service and remembers the result;
 * with no current runtime, tracking stays off and the call returns false.
 */
#include "engine/analytics/AttributionTracker.h"

#include "engine/analytics/AnalyticsSystem.h"
#include "engine/core/Reflection.h"
#include "engine/core/Runtime.h"

namespace engine {

TIPTOE_COMPONENT(AttributionTracker);

bool AttributionTracker::StartTracking(const AttributionConfig& config) {
    Runtime* runtime = Runtime::Current();
    tracking_ = runtime && runtime->Get<AnalyticsSystem>().Attribution().Start(config);
    return tracking_;
}

}  // namespace engine
