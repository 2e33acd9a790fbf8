/*
 * Sends the oldest outbox rows as a JSON body over HTTP without blocking the caller. Poll drives
 * it: when idle and due it calls Start, which builds a batch and hands it to libcurl, and while a
 * transfer exists it advances it until Finish gets the result. Finish removes the sent rows on
 * success, or sets the time of the next attempt on failure. The body, headers and row ids are
 * members because they are needed after Start returns.
 */
#include "engine/analytics/Uploader.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"

namespace engine {

namespace {
double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The answer's body is not needed; without a writer libcurl would print it to standard output.
size_t Discard(char*, size_t size, size_t count, void*) {
    return size * count;
}

bool IsHttpAddress(const std::string& url) {
    return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

CURLM* Multi(void* p) {
    return static_cast<CURLM*>(p);
}
CURL* Easy(void* p) {
    return static_cast<CURL*>(p);
}
}  // namespace

Uploader::Uploader(Outbox& outbox, UploadSettings settings, Clock clock)
    : outbox_(outbox),
      settings_(std::move(settings)),
      clock_(clock ? std::move(clock) : SteadySeconds) {
    // Raises settings that are too small to work with. The ceiling is never below the first wait:
    // retryMs 5000 with retryMaxMs 1000 gives a ceiling of 5000.
    settings_.batchSize = std::max(1, settings_.batchSize);
    settings_.retryMs = std::max(1, settings_.retryMs);
    settings_.retryMaxMs = std::max(settings_.retryMs, settings_.retryMaxMs);
    settings_.timeoutMs = std::max(1, settings_.timeoutMs);
    if (settings_.endpoint.empty()) return;
    if (!IsHttpAddress(settings_.endpoint)) {
        Log::Error("analytics.endpoint: expected an http:// or https:// address, got '" +
                   settings_.endpoint + "'; analytics stay on this device");
        return;
    }
    // libcurl's global setup belongs to the process, so it runs once however many uploaders are
    // made.
    static std::once_flag global;
    std::call_once(global, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    multi_ = curl_multi_init();
    enabled_ = multi_ != nullptr;
}

Uploader::~Uploader() {
    // A transfer still running has to leave the multi handle before that handle is cleaned up; its
    // rows stay in the outbox.
    Abort();
    if (multi_) curl_multi_cleanup(Multi(multi_));
}

std::string Uploader::BatchBody(const std::string& installId,
                                const std::vector<AnalyticsEvent>& events) {
    nlohmann::json list = nlohmann::json::array();
    for (const AnalyticsEvent& e : events) {
        nlohmann::json row = {{"id", e.id}, {"sink", e.sink}, {"name", e.name}, {"time", e.timeMs}};
        // A missing number is written as null, so each row carries the same keys.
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
    int running = 0;
    curl_multi_perform(Multi(multi_), &running);
    int left = 0;
    // The result is passed by value because msg stops being valid once Finish removes the handle.
    while (CURLMsg* msg = curl_multi_info_read(Multi(multi_), &left))
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == Easy(transfer_))
            return Finish(msg->data.result);
}

void Uploader::Start() {
    if (emptyAt_ == outbox_.Appended()) return;
    std::vector<AnalyticsEvent> batch = outbox_.Oldest(settings_.batchSize);
    if (batch.empty()) {
        // With 60 rows and batches of 50, two uploads empty the outbox and the third read ends
        // here; later calls return at the top until something is appended.
        emptyAt_ = outbox_.Appended();
        return;
    }
    emptyAt_.reset();
    body_ = BatchBody(outbox_.InstallId(), batch);
    inFlight_.clear();
    for (const AnalyticsEvent& e : batch) inFlight_.push_back(e.id);
    CURL* easy = curl_easy_init();
    // With no transfer made and no wait set, the next Poll simply tries again.
    if (!easy) return;
    headers_ = curl_slist_append(nullptr, "Content-Type: application/json");
    curl_easy_setopt(easy, CURLOPT_URL, settings_.endpoint.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(headers_));
    // libcurl keeps this pointer without copying the text, so body_ must not change until the
    // transfer is over.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body_.c_str());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_.size()));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(settings_.timeoutMs));
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings_.timeoutMs));
    // Keeps libcurl from using signals for its timeouts, which can disturb a program with several
    // threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Discard);
    curl_multi_add_handle(Multi(multi_), easy);
    transfer_ = easy;
}

void Uploader::Finish(int curlCode) {
    long status = 0;
    // The status is read first, because Abort frees the handle that holds it. Abort leaves
    // inFlight_ alone, so the ids are still there to remove or count.
    curl_easy_getinfo(Easy(transfer_), CURLINFO_RESPONSE_CODE, &status);
    Abort();
    if (curlCode == CURLE_OK && status >= 200 && status < 300) {
        outbox_.Remove(inFlight_);
        inFlight_.clear();
        failures_ = 0;
        nextAttempt_ = 0;  // more rows go out in the next frame
        return;
    }
    ++failures_;
    // With the default settings the waits are 2, 4, 8 seconds and so on: the eighth failure gives
    // 256, and the ninth would give 512 but is held to 300. The exponent stops at 30, so a long
    // run of failures cannot grow it without bound.
    const double delayMs = std::min<double>(
        settings_.retryMaxMs, settings_.retryMs * std::pow(2.0, std::min(failures_ - 1, 30)));
    nextAttempt_ = clock_() + delayMs / 1000.0;
    const std::string why = curlCode != CURLE_OK
                                ? curl_easy_strerror(static_cast<CURLcode>(curlCode))
                                : "answer " + std::to_string(status);
    // The address stays out of the log: it may carry a key.
    Log::Info("analytics: upload failed (" + why + "); " + std::to_string(inFlight_.size()) +
              " events kept, next try in " +
              std::to_string(static_cast<int>(delayMs / 1000.0 + 0.5)) + " s");
}

// Frees the transfer and its headers, and does nothing when there are none. The header list goes
// last because libcurl uses it without copying it for as long as the handle lives.
void Uploader::Abort() {
    if (transfer_) {
        curl_multi_remove_handle(Multi(multi_), Easy(transfer_));
        curl_easy_cleanup(Easy(transfer_));
        transfer_ = nullptr;
    }
    curl_slist_free_all(static_cast<curl_slist*>(headers_));
    headers_ = nullptr;
}

}  // namespace engine
