#include <emscripten/fetch.h>

#include <cstdio>
#include <string>

#include "engine/analytics/Uploader.h"

// The browser's transfers: the Fetch API (emscripten_fetch), which never blocks; its answer
// arrives between frames and is collected by the next Poll().

namespace engine {

namespace {
struct WebTransfer {
    emscripten_fetch_t* fetch = nullptr;
    bool done = false;
    bool answered = false;  // an HTTP answer came, whatever its status
    long status = 0;
    unsigned long long bytes = 0;  // of the answer's body
};

void OnDone(emscripten_fetch_t* fetch) {
    auto* t = static_cast<WebTransfer*>(fetch->userData);
    if (!t) return;  // aborted
    t->done = true;
    t->status = fetch->status;
    t->bytes = fetch->numBytes;
    // The browser gives status 0 for a refused connection, a timeout or a blocked address.
    t->answered = fetch->status != 0;
}

const char* const kHeaders[] = {"Content-Type", "application/json", nullptr};
}  // namespace

bool Uploader::OpenTransport() {
    return true;
}

Uploader::~Uploader() {
    Abort();
}

void Uploader::StartTransfer() {
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::snprintf(attr.requestMethod, sizeof attr.requestMethod, "POST");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.requestHeaders = kHeaders;
    attr.requestData = body_.data();
    attr.requestDataSize = body_.size();
    attr.timeoutMSecs = static_cast<unsigned long>(settings_.timeoutMs);
    attr.onsuccess = OnDone;
    attr.onerror = OnDone;
    auto* t = new WebTransfer();
    attr.userData = t;
    t->fetch = emscripten_fetch(&attr, settings_.endpoint.c_str());
    if (!t->fetch) {
        delete t;
        return;
    }
    transfer_ = t;
}

void Uploader::PollTransfer() {
    const auto* t = static_cast<WebTransfer*>(transfer_);
    if (!t->done) return;
    // The browser holds the answer already; an over-long one still counts as a failure, as on
    // the desktop, so its rows stay for the next try.
    if (t->bytes > kMaxAnswerBytes)
        return Finish(t->status,
                      "answer longer than " + std::to_string(kMaxAnswerBytes) + " bytes");
    Finish(t->status, t->answered ? std::string() : "no answer from the endpoint");
}

void Uploader::Abort() {
    auto* t = static_cast<WebTransfer*>(transfer_);
    transfer_ = nullptr;
    if (!t) return;
    t->fetch->userData = nullptr;  // closing a transfer in flight reports it once more
    emscripten_fetch_close(t->fetch);
    delete t;
}

}  // namespace engine
