/*
 * Passes one event to two services in turn, each behind its own guard, so a caught failure of the
 * first does not keep the second from being called. Without a runtime just the first log line is
 * written.
 */
#include "game/analytics/AnalyticsEventManager.h"

#include "engine/analytics/AnalyticsSystem.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"

namespace game {

TIPTOE_COMPONENT(AnalyticsEventManager);

engine::AnalyticsParameters AnalyticsEventManager::GetParameterDictionary(
    const std::string& str, engine::AnalyticsValue obj) {
    return {{str, std::move(obj)}};
}

void AnalyticsEventManager::SendEvent(const std::string& eventName, std::optional<float> valueToSum,
                                      const engine::AnalyticsParameters& parametres) {
    engine::Log::Info("SEND EVENT " + eventName);
    engine::Runtime* runtime = engine::Runtime::Current();
    if (!runtime) return;
    auto& analytics = runtime->Get<engine::AnalyticsSystem>();
    try {
        analytics.AppEvents().LogAppEvent(eventName, valueToSum, parametres);
    } catch (const engine::NullReferenceError& e) {
        engine::Log::Error(std::string("Cant send event cause") + e.what());
    }
    if (!parametres.empty()) {
        try {
            // Only the first parameter goes to the publisher, and only if it converts to a number:
            // "LevelComplete" with {"LevelIndex", 5} becomes the custom event "LevelIndex" with
            // value 5.
            const auto& [key, value] = parametres.front();
            if (std::optional<float> number = engine::ToFloat(value))
                analytics.Publisher().CustomEvent(key, *number);
        } catch (...) {
            // The publisher's service may fail in any way; the game goes on without it.
        }
    }
    // Also reached after a caught failure, so this line does not prove delivery. The value follows
    // the name without a space, as in "Sent LevelComplete5".
    engine::Log::Info("Sent " + eventName +
                      (parametres.empty() ? "" : engine::ToText(parametres.front().second)));
}

}  // namespace game
