/*
 * Turns each analytics service call into a stored row and keeps uploads moving. The constructor
 * reads every setting once, builds the outbox and then the uploader that works from it, and marks
 * the app-events and publisher's services ready. A recorded event takes the game's current level
 * and balance from the context provider and goes to the outbox before the call returns. The frame
 * tick then moves waiting events into the file and gives the uploader its turn.
 */
#include "engine/analytics/AnalyticsSystem.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Runtime.h"

namespace engine {

namespace {
// A stored analytics setting kept within its bounds; a value outside them says so once.
int Setting(const Prefs& prefs, const char* key, int defaultValue, int lo, int hi) {
    const int stored = prefs.GetInt(key, defaultValue);
    const int used = std::clamp(stored, lo, hi);
    if (used != stored)
        Log::Error(std::string(key) + ": " + std::to_string(stored) + " is outside " +
                   std::to_string(lo) + ".." + std::to_string(hi) + "; using " +
                   std::to_string(used));
    return used;
}
}  // namespace

AnalyticsSystem::AnalyticsSystem(Runtime& runtime) : Subsystem(runtime) {
    Prefs& prefs = runtime.GetPrefs();
    outbox_ = std::make_unique<Outbox>(runtime.Options().dataDir,
                                       Setting(prefs, "analytics.maxRows", 10000, 1, 1000000));
    UploadSettings upload;
    upload.endpoint = prefs.GetString("analytics.endpoint", "");
    upload.batchSize = Setting(prefs, "analytics.batchSize", upload.batchSize, 1, 1000);
    upload.retryMs = Setting(prefs, "analytics.retryMs", upload.retryMs, 100, 3600000);
    // The lower bound is the retryMs just clamped above, so the order matters. With retryMs at
    // 600000 and no stored maximum, the default of 300000 is raised to 600000, with an error line.
    upload.retryMaxMs =
        Setting(prefs, "analytics.retryMaxMs", upload.retryMaxMs, upload.retryMs, 86400000);
    upload.timeoutMs = Setting(prefs, "analytics.timeoutMs", upload.timeoutMs, 100, 600000);
    uploader_ = std::make_unique<Uploader>(*outbox_, std::move(upload));
    appEvents_.Initialize();
    publisher_.Initialize();
}

AnalyticsSystem::~AnalyticsSystem() = default;

void AnalyticsSystem::Record(const std::string& sink, const std::string& name,
                             std::optional<double> value) {
    AnalyticsEvent event{.sink = sink, .name = name, .value = value};
    // Without a provider both fields stay empty and are stored as NULL.
    if (context_) {
        const AnalyticsContext now = context_();
        event.level = now.level;
        event.balance = now.balance;
    }
    // The result can be ignored: an event the file refuses stays in the outbox's own memory queue.
    outbox_->Append(event);
}

void AnalyticsSystem::BeginFrame() {
    // Retry comes first, so events it stores are in the file before the uploader runs in the same
    // frame.
    outbox_->Retry();
    uploader_->Poll();
}

}  // namespace engine
