/*
 * Runs uploads from the per-frame Poll(). With no transfer and the wait over, Start() reads the
 * oldest rows, builds the JSON body and hands it to the platform's transfer; otherwise
 * PollTransfer() looks at the running one and, once it is over, calls Finish(). Finish() removes
 * the acknowledged rows or sets the time of the next attempt. A non-null transfer_ marks a batch
 * in flight, and body_ and inFlight_ describe that batch until it ends.
 */
#include "engine/analytics/Uploader.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"

// What uploading is on every platform: batches, the 2xx rule and the retries. The transfer
// itself is the platform's (UploaderCurl.cpp, UploaderWeb.cpp).

namespace engine {

namespace {
double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool IsHttpAddress(const std::string& url) {
    return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}
}  // namespace

Uploader::Uploader(Outbox& outbox, UploadSettings settings, Clock clock)
    : outbox_(outbox),
      settings_(std::move(settings)),
      clock_(clock ? std::move(clock) : SteadySeconds) {
    settings_.batchSize = std::max(1, settings_.batchSize);
    settings_.retryMs = std::max(1, settings_.retryMs);
    // Uses the retryMs already raised to at least 1, so the ceiling can't lie below the first
    // delay.
    settings_.retryMaxMs = std::max(settings_.retryMs, settings_.retryMaxMs);
    settings_.timeoutMs = std::max(1, settings_.timeoutMs);
    if (settings_.endpoint.empty()) return;
    if (!IsHttpAddress(settings_.endpoint)) {
        Log::Error("analytics.endpoint: expected an http:// or https:// address, got '" +
                   LogValue(settings_.endpoint) + "'; analytics stay on this device");
        return;
    }
    enabled_ = OpenTransport();
}

std::string Uploader::BatchBody(const std::string& installId,
                                const std::vector<AnalyticsEvent>& events) {
    nlohmann::json list = nlohmann::json::array();
    for (const AnalyticsEvent& e : events) {
        nlohmann::json row = {{"id", e.id}, {"sink", e.sink}, {"name", e.name}, {"time", e.timeMs}};
        // An unset optional becomes JSON null, so every row has the same keys.
        row["value"] = e.value ? nlohmann::json(*e.value) : nlohmann::json();
        row["level"] = e.level ? nlohmann::json(*e.level) : nlohmann::json();
        row["balance"] = e.balance ? nlohmann::json(*e.balance) : nlohmann::json();
        list.push_back(std::move(row));
    }
    // Texts from a tampered database may not be UTF-8: replace, never throw.
    return nlohmann::json{{"install_id", installId}, {"events", std::move(list)}}.dump(
        -1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void Uploader::Poll() {
    if (!enabled_) return;
    if (!transfer_) {
        if (clock_() >= nextAttempt_) Start();
        if (!transfer_) return;
    }
    PollTransfer();
}

void Uploader::Start() {
    // An unset emptyAt_ equals no count, so after a batch the outbox is read again.
    if (emptyAt_ == outbox_.Appended()) return;
    std::vector<AnalyticsEvent> batch = outbox_.Oldest(settings_.batchSize);
    if (batch.empty()) {
        emptyAt_ = outbox_.Appended();
        return;
    }
    emptyAt_.reset();
    // The transfer is given a pointer into body_, so it must stay unchanged until the transfer
    // ends.
    body_ = BatchBody(outbox_.InstallId(), batch);
    inFlight_.clear();
    for (const AnalyticsEvent& e : batch) inFlight_.push_back(e.id);
    StartTransfer();
}

void Uploader::Finish(long status, const std::string& transportError) {
    Abort();
    if (transportError.empty() && status >= 200 && status < 300) {
        outbox_.Remove(inFlight_);
        inFlight_.clear();
        failures_ = 0;
        nextAttempt_ = 0;  // more rows go out in the next frame
        return;
    }
    ++failures_;
    // With the default settings the delays are 2 s, 4 s, 8 s and so on; the eighth failure waits
    // 256 s, and the ninth would wait 512 s but is cut to 300 s. The exponent stops at 30 to keep
    // the power bounded.
    const double delayMs = std::min<double>(
        settings_.retryMaxMs, settings_.retryMs * std::pow(2.0, std::min(failures_ - 1, 30)));
    nextAttempt_ = clock_() + delayMs / 1000.0;
    const std::string why =
        !transportError.empty() ? transportError : "answer " + std::to_string(status);
    // The address stays out of the log: it may carry a key.
    Log::Info("analytics: upload failed (" + why + "); " + std::to_string(inFlight_.size()) +
              " events kept, next try in " +
              std::to_string(static_cast<int>(delayMs / 1000.0 + 0.5)) + " s");
}

}  // namespace engine
