#pragma once

namespace engine {

// Base of assets that own GL objects (textures) and may be made before the GL context exists
// or outlive it. Such an asset creates its objects lazily while a context is current and
// registers here; the window releases every registered object before its context goes, so a
// later destructor never calls GL without a context.
class GpuResource {
public:
    GpuResource() = default;
    GpuResource(const GpuResource&) = delete;
    GpuResource& operator=(const GpuResource&) = delete;
    virtual ~GpuResource();

    // Deletes the GL objects (the context is current) and forgets them.
    virtual void ReleaseGpu() = 0;

    // True while a window's context is current and usable.
    static bool ContextAlive();
    // Called by the window: on creating its context, and just before destroying it.
    static void ContextCreated();
    static void ReleaseAllBeforeContextLoss();

protected:
    // Call after creating GL objects.
    void TrackGpu();

private:
    bool tracked_ = false;
};

}  // namespace engine
