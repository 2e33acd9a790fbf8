#pragma once

// The outside analytics services as the game talks to them: an app-events service (named
// events with a value to sum), the publisher's service (game started, custom events with one
// number) and an attribution service (started once with the app token). On a phone the
// vendors' libraries sit behind these calls; here, and in every build, each call becomes a row
// of the outbox, which the uploader sends on. A service that has not been initialised refuses
// its calls the way the vendors' libraries do: the app-events service with a NullReferenceError,
// the publisher's with a std::runtime_error.

#include <optional>
#include <stdexcept>
#include <string>

#include "engine/analytics/AnalyticsParameters.h"

namespace engine {

class AnalyticsSystem;

// A call on a service object that does not exist yet.
class NullReferenceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What every service shares: it must be initialised before it takes calls.
class AnalyticsService {
public:
    explicit AnalyticsService(AnalyticsSystem& system) : system_(system) {}
    void Initialize() { initialized_ = true; }
    void Shutdown() { initialized_ = false; }
    bool IsInitialized() const { return initialized_; }

protected:
    AnalyticsSystem& system_;
    bool initialized_ = false;
};

class AppEventsService : public AnalyticsService {
public:
    using AnalyticsService::AnalyticsService;
    void LogAppEvent(const std::string& eventName, std::optional<float> valueToSum,
                     const AnalyticsParameters& parameters);
};

class PublisherService : public AnalyticsService {
public:
    using AnalyticsService::AnalyticsService;
    void GameStarted();
    void CustomEvent(const std::string& eventName, float eventValue);

private:
    void Require() const;
};

struct AttributionConfig {
    enum class Environment { Sandbox, Production };
    enum class LogLevel { Verbose, Debug, Info, Warn, Error, Suppress };
    std::string appToken;
    Environment environment = Environment::Sandbox;
    bool allowSuppressLogLevel = false;
    LogLevel logLevel = LogLevel::Info;
    bool sendInBackground = false;
};

class AttributionService {
public:
    explicit AttributionService(AnalyticsSystem& system) : system_(system) {}
    // Records one "SessionStart" per started run; an empty token starts nothing (one error
    // line). The token itself never leaves in an event.
    bool Start(const AttributionConfig& config);
    bool IsStarted() const { return started_; }
    const AttributionConfig& Config() const { return config_; }

private:
    AnalyticsSystem& system_;
    AttributionConfig config_;
    bool started_ = false;
};

}  // namespace engine
