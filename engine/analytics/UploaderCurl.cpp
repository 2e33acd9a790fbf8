#include <curl/curl.h>

#include <string>

#include "engine/analytics/Uploader.h"
#include "engine/core/Log.h"
#include "engine/core/SharedLibrary.h"

// The desktop's transfers: libcurl's multi interface, driven without waiting from Poll(). The
// library is opened by the first uploader with an endpoint (see SharedLibrary.h).

namespace engine {

namespace {
struct CurlLibrary {
    decltype(&curl_global_init) global_init = nullptr;
    decltype(&curl_multi_init) multi_init = nullptr;
    decltype(&curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&curl_multi_perform) multi_perform = nullptr;
    decltype(&curl_multi_info_read) multi_info_read = nullptr;
    decltype(&curl_easy_init) easy_init = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&curl_easy_strerror) easy_strerror = nullptr;
    decltype(&curl_slist_append) slist_append = nullptr;
    decltype(&curl_slist_free_all) slist_free_all = nullptr;
};
CurlLibrary curl;

bool BindCurl(SharedLibrary& lib) {
    return lib.Bind("curl_global_init", curl.global_init) &&
           lib.Bind("curl_multi_init", curl.multi_init) &&
           lib.Bind("curl_multi_cleanup", curl.multi_cleanup) &&
           lib.Bind("curl_multi_add_handle", curl.multi_add_handle) &&
           lib.Bind("curl_multi_remove_handle", curl.multi_remove_handle) &&
           lib.Bind("curl_multi_perform", curl.multi_perform) &&
           lib.Bind("curl_multi_info_read", curl.multi_info_read) &&
           lib.Bind("curl_easy_init", curl.easy_init) &&
           lib.Bind("curl_easy_cleanup", curl.easy_cleanup) &&
           lib.Bind("curl_easy_setopt", curl.easy_setopt) &&
           lib.Bind("curl_easy_getinfo", curl.easy_getinfo) &&
           lib.Bind("curl_easy_strerror", curl.easy_strerror) &&
           lib.Bind("curl_slist_append", curl.slist_append) &&
           lib.Bind("curl_slist_free_all", curl.slist_free_all) &&
           curl.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
}

// Opens and initialises libcurl once for the process; false (said once in the log) when it
// cannot be, and analytics stay on this device.
bool OpenCurl() {
    // Debian's libcurl 4 (libcurl4), the library the headers are of.
    static SharedLibrary library("libcurl.so.4");
    static const bool bound = [] {
        if (BindCurl(library)) return true;
        Log::Error(
            "analytics: no HTTP library (" +
            (library.Error().empty() ? std::string("curl_global_init failed") : library.Error()) +
            "); analytics stay on this device");
        return false;
    }();
    return bound;
}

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
    if (!OpenCurl()) return false;
    multi_ = curl.multi_init();
    return multi_ != nullptr;
}

Uploader::~Uploader() {
    Abort();
    if (multi_) curl.multi_cleanup(Multi(multi_));
}

void Uploader::StartTransfer() {
    CURL* easy = curl.easy_init();
    if (!easy) return;
    headers_ = curl.slist_append(nullptr, "Content-Type: application/json");
    curl.easy_setopt(easy, CURLOPT_URL, settings_.endpoint.c_str());
    curl.easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl.easy_setopt(easy, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(headers_));
    curl.easy_setopt(easy, CURLOPT_POSTFIELDS, body_.c_str());
    curl.easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_.size()));
    curl.easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(settings_.timeoutMs));
    curl.easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings_.timeoutMs));
    curl.easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    answerBytes_ = 0;
    curl.easy_setopt(easy, CURLOPT_WRITEFUNCTION, Discard);
    curl.easy_setopt(easy, CURLOPT_WRITEDATA, &answerBytes_);
    curl.multi_add_handle(Multi(multi_), easy);
    transfer_ = easy;
}

void Uploader::PollTransfer() {
    int running = 0;
    curl.multi_perform(Multi(multi_), &running);
    int left = 0;
    while (CURLMsg* msg = curl.multi_info_read(Multi(multi_), &left)) {
        if (msg->msg != CURLMSG_DONE || msg->easy_handle != Easy(transfer_)) continue;
        const CURLcode code = msg->data.result;
        long status = 0;
        curl.easy_getinfo(Easy(transfer_), CURLINFO_RESPONSE_CODE, &status);
        if (answerBytes_ > kMaxAnswerBytes)
            return Finish(status,
                          "answer longer than " + std::to_string(kMaxAnswerBytes) + " bytes");
        return Finish(status, code == CURLE_OK ? std::string() : curl.easy_strerror(code));
    }
}

void Uploader::Abort() {
    if (transfer_) {
        curl.multi_remove_handle(Multi(multi_), Easy(transfer_));
        curl.easy_cleanup(Easy(transfer_));
        transfer_ = nullptr;
    }
    // Headers exist only once the library is open (an uploader without an endpoint never
    // opens it).
    if (headers_) curl.slist_free_all(static_cast<curl_slist*>(headers_));
    headers_ = nullptr;
}

}  // namespace engine
