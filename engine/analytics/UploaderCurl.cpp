#include <curl/curl.h>

#include <mutex>
#include <string>

#include "engine/analytics/Uploader.h"

// The desktop's transfers: libcurl's multi interface, driven without waiting from Poll().

namespace engine {

namespace {
// The answer's body is not needed (without a writer libcurl would print it to standard output),
// but a server that answers without end must not keep the transfer going: past the cap the
// transfer fails, and the batch waits for the next attempt.
size_t Discard(char*, size_t size, size_t count, void* received) {
    auto& total = *static_cast<size_t*>(received);
    total += size * count;
    return total > Uploader::kMaxAnswerBytes ? 0 : size * count;
}

CURLM* Multi(void* p) {
    return static_cast<CURLM*>(p);
}
CURL* Easy(void* p) {
    return static_cast<CURL*>(p);
}
}  // namespace

bool Uploader::OpenTransport() {
    static std::once_flag global;
    std::call_once(global, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    multi_ = curl_multi_init();
    return multi_ != nullptr;
}

Uploader::~Uploader() {
    Abort();
    if (multi_) curl_multi_cleanup(Multi(multi_));
}

void Uploader::StartTransfer() {
    CURL* easy = curl_easy_init();
    if (!easy) return;
    headers_ = curl_slist_append(nullptr, "Content-Type: application/json");
    curl_easy_setopt(easy, CURLOPT_URL, settings_.endpoint.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(headers_));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body_.c_str());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_.size()));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(settings_.timeoutMs));
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings_.timeoutMs));
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    answerBytes_ = 0;
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Discard);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &answerBytes_);
    curl_multi_add_handle(Multi(multi_), easy);
    transfer_ = easy;
}

void Uploader::PollTransfer() {
    int running = 0;
    curl_multi_perform(Multi(multi_), &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(Multi(multi_), &left)) {
        if (msg->msg != CURLMSG_DONE || msg->easy_handle != Easy(transfer_)) continue;
        const CURLcode code = msg->data.result;
        long status = 0;
        curl_easy_getinfo(Easy(transfer_), CURLINFO_RESPONSE_CODE, &status);
        if (answerBytes_ > kMaxAnswerBytes)
            return Finish(status,
                          "answer longer than " + std::to_string(kMaxAnswerBytes) + " bytes");
        return Finish(status, code == CURLE_OK ? std::string() : curl_easy_strerror(code));
    }
}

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
