#pragma once

// The analytics services of one runtime, the outbox behind them and its uploader. Made on first
// use; reads its settings from the stored settings then (so --pref presets apply):
//   analytics.endpoint        text, empty (the default) keeps every event on the device
//   analytics.batchSize       int, events per upload (50)
//   analytics.retryMs         int, wait after the first failed upload (2000), doubled per failure
//   analytics.retryMaxMs      int, longest wait between attempts (300000)
//   analytics.timeoutMs       int, longest time one upload may take (10000)
//   analytics.maxRows         int, events kept at most while they cannot be sent (10000)
// The uploader is polled in the input phase of every frame.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/analytics/AnalyticsServices.h"
#include "engine/analytics/Outbox.h"
#include "engine/analytics/Uploader.h"
#include "engine/core/Subsystem.h"

namespace engine {

// What the game tells the outbox about the moment of every event.
struct AnalyticsContext {
    std::optional<int> level;
    std::optional<double> balance;
};

class AnalyticsSystem : public Subsystem {
public:
    explicit AnalyticsSystem(Runtime& runtime);
    ~AnalyticsSystem() override;

    // The app-events and publisher's services are ready from the start: the game expects them
    // to be when its first event arrives.
    AppEventsService& AppEvents() { return appEvents_; }
    PublisherService& Publisher() { return publisher_; }
    AttributionService& Attribution() { return attribution_; }
    Outbox& GetOutbox() { return *outbox_; }
    Uploader& GetUploader() { return *uploader_; }

    // The game's answer to "which level, how many coins"; an empty function clears it.
    void SetContextProvider(std::function<AnalyticsContext()> provider) {
        context_ = std::move(provider);
    }
    // One row for a service call, stored before this returns.
    void Record(const std::string& sink, const std::string& name, std::optional<double> value);

    void BeginFrame() override;

private:
    std::unique_ptr<Outbox> outbox_;
    std::unique_ptr<Uploader> uploader_;
    AppEventsService appEvents_{*this};
    PublisherService publisher_{*this};
    AttributionService attribution_{*this};
    std::function<AnalyticsContext()> context_;
};

}  // namespace engine
