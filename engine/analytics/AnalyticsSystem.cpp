/*
 * Wires the stored settings into an outbox and an uploader, then turns each service call into one
 * outbox row stamped with the game's current level and balance. Record writes the row at once; it
 * leaves the device later, when BeginFrame polls the uploader.
 */
#include "engine/analytics/AnalyticsSystem.h"

#include "engine/core/Prefs.h"
#include "engine/core/Runtime.h"

namespace engine {

AnalyticsSystem::AnalyticsSystem(Runtime& runtime) : Subsystem(runtime) {
    Prefs& prefs = runtime.GetPrefs();
    outbox_ = std::make_unique<Outbox>(runtime.Options().dataDir,
                                       prefs.GetInt("analytics.maxRows", 10000));
    UploadSettings upload;
    upload.endpoint = prefs.GetString("analytics.endpoint", "");
    upload.batchSize = prefs.GetInt("analytics.batchSize", upload.batchSize);
    upload.retryMs = prefs.GetInt("analytics.retryMs", upload.retryMs);
    upload.retryMaxMs = prefs.GetInt("analytics.retryMaxMs", upload.retryMaxMs);
    upload.timeoutMs = prefs.GetInt("analytics.timeoutMs", upload.timeoutMs);
    // The uploader keeps a reference to the outbox, so the outbox is made first. Members are
    // destroyed in reverse order of declaration, which ends the uploader before the outbox it
    // refers to.
    uploader_ = std::make_unique<Uploader>(*outbox_, std::move(upload));
    appEvents_.Initialize();
    publisher_.Initialize();
}

AnalyticsSystem::~AnalyticsSystem() = default;

void AnalyticsSystem::Record(const std::string& sink, const std::string& name,
                             std::optional<double> value) {
    AnalyticsEvent event{.sink = sink, .name = name, .value = value};
    if (context_) {
        const AnalyticsContext now = context_();
        event.level = now.level;
        event.balance = now.balance;
    }
    outbox_->Append(event);
}

void AnalyticsSystem::BeginFrame() {
    uploader_->Poll();
}

}  // namespace engine
