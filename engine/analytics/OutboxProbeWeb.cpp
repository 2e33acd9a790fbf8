#include <emscripten/emscripten.h>

#include <string>

#include "engine/analytics/AnalyticsSystem.h"
#include "engine/core/Runtime.h"

// For the page's browser tests (as engine/ui/PageProbeWeb.cpp): what waits in the analytics
// outbox. Read only, called from JavaScript between frames.

namespace {
std::string answer;  // valid until the next call
}  // namespace

// "rows failures": the events stored and not yet acknowledged by the endpoint, and the uploads
// that failed in a row since the last acknowledged one. Empty before analytics start.
extern "C" EMSCRIPTEN_KEEPALIVE const char* tiptoe_probe_outbox() {
    engine::Runtime* rt = engine::Runtime::Current();
    engine::AnalyticsSystem* analytics = rt ? rt->Find<engine::AnalyticsSystem>() : nullptr;
    answer = analytics ? std::to_string(analytics->GetOutbox().Count()) + " " +
                             std::to_string(analytics->GetUploader().FailuresInARow())
                       : std::string();
    return answer.c_str();
}
