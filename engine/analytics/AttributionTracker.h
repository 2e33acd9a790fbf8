#pragma once

// The attribution service's presence in the scene: the object that carries it stands for the
// running service, which it starts with the given configuration.

#include "engine/analytics/AnalyticsServices.h"
#include "engine/core/Component.h"

namespace engine {

class AttributionTracker : public Behaviour {
public:
    // Starts the runtime's attribution service (once per run); false when the configuration
    // cannot start it.
    bool StartTracking(const AttributionConfig& config);
    bool IsTracking() const { return tracking_; }

private:
    bool tracking_ = false;
};

}  // namespace engine
