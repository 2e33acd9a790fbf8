/*
 * Builds the tracker's configuration from a token set in the scene data and starts tracking with
 * it.
 */
#include "game/analytics/AdjustInitializer.h"

#include "engine/analytics/AttributionTracker.h"
#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"

namespace game {

TIPTOE_COMPONENT(AdjustInitializer);

void AdjustInitializer::Reflect(engine::FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("iosToken", iosToken);
    v("androidToken", androidToken);
}

void AdjustInitializer::Start() {
    InitAdjust(androidToken);
}

void AdjustInitializer::InitAdjust(const std::string& token) {
    using Config = engine::AttributionConfig;
    Config config{.appToken = token,
                  .environment = Config::Environment::Production,
                  .allowSuppressLogLevel = true};
    // The remaining options are filled in before StartTracking is given the config.
    config.logLevel = Config::LogLevel::Info;
    config.sendInBackground = true;
    // Each call creates another object with its own tracker, so InitAdjust is meant to run once
    // per launch.
    engine::SceneObject* holder = engine::SceneObject::Create("Adjust");
    holder->AddComponent<engine::AttributionTracker>()->StartTracking(config);
}

}  // namespace game
