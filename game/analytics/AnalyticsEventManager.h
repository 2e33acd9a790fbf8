#pragma once

// Sends one analytics event to the app-events service and, as a custom event named after its
// first parameter, to the publisher's service. Analytics never stop the game: an app-events
// service that is not initialised is logged as an error ("Cant send event cause" + the reason),
// and the publisher's call is guarded completely.

#include <optional>
#include <string>

#include "engine/analytics/AnalyticsParameters.h"
#include "game/core/Singleton.h"

namespace game {

class AnalyticsEventManager : public Singleton<AnalyticsEventManager> {
public:
    static engine::AnalyticsParameters GetParameterDictionary(const std::string& str,
                                                              engine::AnalyticsValue obj);
    // Logs "SEND EVENT <name>" before and "Sent <name><first value>" after the services.
    static void SendEvent(const std::string& eventName,
                          std::optional<float> valueToSum = std::nullopt,
                          const engine::AnalyticsParameters& parametres = {});
};

}  // namespace game
