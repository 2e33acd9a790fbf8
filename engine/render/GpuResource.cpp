/*
 * Keeps a list of objects that hold GL resources, so they can be released while the context still
 * exists. An object joins through TrackGpu. It leaves when destroyed or in the mass release.
 */
#include "engine/render/GpuResource.h"

#include <algorithm>
#include <vector>

namespace engine {

namespace {
std::vector<GpuResource*>& Tracked() {
    static std::vector<GpuResource*> tracked;
    return tracked;
}
int liveContexts = 0;
}  // namespace

GpuResource::~GpuResource() {
    if (!tracked_) return;
    auto& t = Tracked();
    t.erase(std::remove(t.begin(), t.end(), this), t.end());
}

bool GpuResource::ContextAlive() {
    return liveContexts > 0;
}

void GpuResource::ContextCreated() {
    ++liveContexts;
}

void GpuResource::ReleaseAllBeforeContextLoss() {
    // Every GL object belongs to the one context; a release may not register anything new.
    std::vector<GpuResource*> all = std::move(Tracked());
    Tracked().clear();
    for (GpuResource* r : all) {
        // Lets the object register again if it creates resources later.
        r->tracked_ = false;
        r->ReleaseGpu();
    }
    // Lowered after the loop, so ContextAlive does not turn false during the releases.
    if (liveContexts > 0) --liveContexts;
}

void GpuResource::TrackGpu() {
    if (tracked_) return;
    tracked_ = true;
    Tracked().push_back(this);
}

}  // namespace engine
