#pragma once

// Sends the outbox to the collection endpoint in batches over HTTP, through libcurl's multi
// interface on the desktop and the browser's Fetch API in a page. Poll() is called once per frame
// on the main thread and never waits: it starts a transfer, lets the running one progress, or
// collects its answer. One batch is in flight at a time. Rows leave the outbox only when the
// endpoint answers 2xx; any other answer, a refused connection or a timeout keeps them and waits
// before the next attempt, twice as long after every failure in a row (up to a ceiling). A batch
// that was sent but not acknowledged (a kill, a lost answer) is sent again later under the same row
// ids, so the receiver can drop repeats.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/analytics/Outbox.h"

namespace engine {

struct UploadSettings {
    std::string endpoint;  // http:// or https://; empty switches uploading off
    int batchSize = 50;
    int retryMs = 2000;
    int retryMaxMs = 300000;
    int timeoutMs = 10000;
};

class Uploader {
public:
    // Seconds on a monotonic clock; tests pass their own.
    using Clock = std::function<double()>;
    Uploader(Outbox& outbox, UploadSettings settings, Clock clock = {});
    ~Uploader();
    Uploader(const Uploader&) = delete;
    Uploader& operator=(const Uploader&) = delete;

    // False when the endpoint is empty or not an http(s) address (said once in the log).
    bool IsEnabled() const { return enabled_; }
    void Poll();

    bool InFlight() const { return transfer_ != nullptr; }
    int FailuresInARow() const { return failures_; }
    // When the next batch may start, on the clock.
    double NextAttemptAt() const { return nextAttempt_; }
    // An answer's body past this size fails the upload.
    static constexpr size_t kMaxAnswerBytes = 64 * 1024;
    // The body of an upload of these events.
    static std::string BatchBody(const std::string& installId,
                                 const std::vector<AnalyticsEvent>& events);

private:
    void Start();
    // An answer (its HTTP status), or a transfer that failed on the way (`transportError`).
    void Finish(long status, const std::string& transportError);
    // The platform's transfer (UploaderCurl.cpp, UploaderWeb.cpp).
    bool OpenTransport();
    void StartTransfer();
    void PollTransfer();  // calls Finish when the answer is in
    void Abort();

    Outbox& outbox_;
    UploadSettings settings_;
    Clock clock_;
    bool enabled_ = false;
    void* multi_ = nullptr;     // CURLM
    void* transfer_ = nullptr;  // CURL, or the browser's fetch: the batch in flight
    void* headers_ = nullptr;   // curl_slist
    std::string body_;
    size_t answerBytes_ = 0;
    std::vector<std::int64_t> inFlight_;
    int failures_ = 0;
    // The outbox's append count when it was last found empty: an idle frame costs no query.
    std::optional<std::uint64_t> emptyAt_;
    double nextAttempt_ = 0;
};

}  // namespace engine
