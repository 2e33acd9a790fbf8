/*
 * Forwards the calls of three services to one analytics system, each under its own service name.
 * The first two throw when used before they are initialised, while attribution reports a refused
 * start by returning false.
 */
#include "engine/analytics/AnalyticsServices.h"

#include "engine/analytics/AnalyticsSystem.h"
#include "engine/core/Log.h"

namespace engine {

void AppEventsService::LogAppEvent(const std::string& eventName, std::optional<float> valueToSum,
                                   const AnalyticsParameters& /*parameters*/) {
    // The parameters stay on the device: the row's level and balance come from the game's
    // context, and free-form values could carry anything.
    if (!initialized_) throw NullReferenceError("the app events service is not initialised");
    // A missing sum stays missing rather than becoming 0.
    system_.Record("app_events", eventName,
                   valueToSum ? std::optional<double>(*valueToSum) : std::nullopt);
}

void PublisherService::Require() const {
    if (!initialized_)
        throw std::runtime_error("the publisher's analytics service is not initialised");
}

void PublisherService::GameStarted() {
    Require();
    system_.Record("publisher", "GameStarted", std::nullopt);
}

void PublisherService::CustomEvent(const std::string& eventName, float eventValue) {
    Require();
    system_.Record("publisher", eventName, eventValue);
}

bool AttributionService::Start(const AttributionConfig& config) {
    // A repeated start succeeds but keeps the first configuration and records no second session.
    if (started_) return true;
    // Nothing is stored on refusal, so a later call with a token can still start it.
    if (config.appToken.empty()) {
        Log::Error("analytics: the attribution service needs an app token; it is not started");
        return false;
    }
    config_ = config;
    started_ = true;
    system_.Record("attribution", "SessionStart", std::nullopt);
    return true;
}

}  // namespace engine
