/*
 * Owns the window's GL objects and drives each frame: it opens and closes the context, uploads
 * meshes, draws the cameras, overlays and screenshots, adapts the scene's scale and paces the
 * frame rate. BeginFrame sizes the cameras before Render, which shows the previous frame, calls
 * DrawFrame and then waits in Pace. Timestamps kept from one Render to the next feed
 * AdaptRenderScale, and its result is read by the next DrawFrame. GL names held in members are
 * zero when absent, so the release functions also work after a partial setup. Everything here that
 * touches GL needs the window's context to be current.
 */
#include "engine/render/Renderer.h"
#include "engine/render/RendererGl.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <unordered_set>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/matrix.hpp>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Outline.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Shaders.h"
#include "engine/render/Texture.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace engine {

using namespace render_detail;

Renderer::Renderer(Runtime& runtime) : Subsystem(runtime) {}

Renderer::~Renderer() {
    CloseWindow();
}

// Can be called again while a window is open: the old one goes first with its GL objects. If
// InitGl fails part way, CloseWindow cleans up what had been made, so a false return leaves no
// window behind.
bool Renderer::OpenWindow(const WindowOptions& options) {
    CloseWindow();
    std::string error;
    window_ = Window::Open(options, &error);
    if (!window_) {
        Log::Error(error);
        return false;
    }
    if (!InitGl()) {
        CloseWindow();
        return false;
    }
    return true;
}

void Renderer::CloseWindow() {
    // Both are reset even without a window. A swap still owed to the old window must not reach a
    // new one, and a zero frameStart_ keeps the time between two windows out of the scale
    // measurement.
    presentPending_ = false;
    frameStart_ = 0;
    if (!window_) return;
    // GL deletes act on the current context, so this window's context is made current before the
    // release, and the window is destroyed only after it.
    window_->MakeCurrent();
    ReleaseGl();
    window_.reset();
}

bool Renderer::InitGl() {
    const char* prefix = window_->ShaderPrefix();
    // The lit and unlit variants, outlines and particles are linked when first drawn: a level
    // needs few of them, and each linked program holds about a third of a megabyte of the
    // driver's memory.
    unlinkable_.clear();
    // The blob and upscale programs are linked up front, and failing to link either one fails the
    // whole setup. The other programs may fail singly, at the cost of their own draws.
    blob_ = Link(prefix, shaders::kBlobVertex, shaders::kBlobFragment, "Blob");
    upscale_ = Link(prefix, shaders::kUpscaleVertex, shaders::kUpscaleFragment, "Upscale");
    if (!blob_ || !upscale_) return false;
    glGenVertexArrays(1, &upscaleVao_);

    white_ = Texture::FromPixels(1, 1, {255, 255, 255, 255});
    defaultMaterial_ = Material::Create("Lit");
    defaultMaterial_->SetName("Default");
    defaultMaterial_->SetColor("_Color", {0.8f, 0.8f, 0.8f, 1});

    // A fresh context gets a fresh attempt at the shadow map, even if the last one could not make
    // it.
    shadowMapFailed_ = false;
    glGenBuffers(1, &instanceVbo_);
    glGenVertexArrays(1, &blobVao_);
    glGenBuffers(1, &blobVbo_);
    glGenBuffers(1, &blobIbo_);
    glGenVertexArrays(1, &particleVao_);
    glGenBuffers(1, &particleVbo_);
    glGenBuffers(1, &particleIbo_);
    glReady_ = true;
    return true;
}

// The address of the slot is the key that remembers a failure, so a program that does not link is
// tried once per InitGl rather than on each draw. Slots must therefore keep their address, as the
// members of this class do. Callers have to accept nullptr.
Renderer::Program* Renderer::LinkOnce(std::unique_ptr<Program>& slot, const char* vs,
                                      const char* fs, const char* name, int variant) {
    if (slot || unlinkable_.count(&slot)) return slot.get();
    slot = Link(window_->ShaderPrefix(), vs, fs, name, variant);
    if (!slot) unlinkable_.insert(&slot);  // Link said why; those draws are left out
    return slot.get();
}

// variant is a bit mask that indexes lit_ directly, so it must lie in 0 to 7. For example, 5 is
// textured (1) plus faceted (4), without shadows.
Renderer::Program* Renderer::LitVariant(int variant) {
    Program* p =
        LinkOnce(lit_[variant], shaders::kLitVertex, shaders::kLitFragment, "Lit", variant);
    if (p) p->lit = true;
    return p;
}

// Shares the lit vertex shader, and unlit_ has two slots, so variant is 0 or 1 (textured).
Renderer::Program* Renderer::UnlitVariant(int variant) {
    Program* p =
        LinkOnce(unlit_[variant], shaders::kLitVertex, shaders::kUnlitFragment, "Unlit", variant);
    if (p) p->doubleSided = true;
    return p;
}

bool Renderer::EnsureShadowMap() {
    // Made on the first frame that draws a shadow map: a game that keeps to blob shadows never
    // pays for the depth texture (4 MB at 1024 x 1024) or the shaders that read it.
    if (shadowFbo_) return true;
    if (shadowMapFailed_) return false;
    // Set before the work starts, so that each early return below leaves it set and the next frame
    // does not repeat the failed attempt and its log line.
    shadowMapFailed_ = true;  // until everything below is made
    const char* prefix = window_->ShaderPrefix();
    depth_ = Link(prefix, shaders::kDepthVertex, shaders::kDepthFragment, "Depth");
    if (!depth_) return false;
    // The size is read once, here. Changing shadowMapSize afterwards has no effect until the
    // window is opened again, because the framebuffer is then reused as it is.
    shadowTexSize_ = std::clamp(shadowMapSize, 64, 4096);
    glGenTextures(1, &shadowTex_);
    glBindTexture(GL_TEXTURE_2D, shadowTex_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowTexSize_, shadowTexSize_, 0,
                 GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // With compare mode on, sampling gives the result of a depth comparison instead of the stored
    // depth. Together with linear filtering, one tap can then blend several neighbouring
    // comparisons into a softer edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
    // The framebuffer has no colour attachment, so colour writes and reads are switched off for
    // it.
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        Log::Error("Renderer: shadow map framebuffer is incomplete; shadows are off");
        glDeleteFramebuffers(1, &shadowFbo_);
        glDeleteTextures(1, &shadowTex_);
        // The zeroed names keep ReleaseGl from deleting them a second time. shadowMapFailed_ stays
        // true on this path.
        shadowFbo_ = shadowTex_ = 0;
        return false;
    }
    shadowMapFailed_ = false;
    return true;
}

// Needs the context to be current. Each name is zeroed or its pointer reset after deletion, so a
// second call finds nothing to delete and a later InitGl starts from an empty state.
void Renderer::ReleaseGl() {
    for (auto& [id, m] : meshes_) m->Release();
    meshes_.clear();
    for (auto& p : lit_) {
        if (p) glDeleteProgram(p->id);
        p.reset();
    }
    // These are pointers to the unique_ptr members themselves, so the reset empties the slots and
    // LinkOnce can fill them again in a new context.
    for (auto* p : {&unlit_[0], &unlit_[1], &outline_, &depth_, &particle_, &blob_, &upscale_}) {
        if (*p) glDeleteProgram((*p)->id);
        p->reset();
    }
    if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
    if (shadowTex_) glDeleteTextures(1, &shadowTex_);
    shadowFbo_ = shadowTex_ = 0;
    if (particleVao_) glDeleteVertexArrays(1, &particleVao_);
    if (particleVbo_) glDeleteBuffers(1, &particleVbo_);
    if (particleIbo_) glDeleteBuffers(1, &particleIbo_);
    particleVao_ = particleVbo_ = particleIbo_ = 0;
    // The capacity describes buffers that have just been deleted. If it kept its old value, the
    // new, empty buffers would appear to have room already.
    particleCapacity_ = 0;
    if (instanceVbo_) glDeleteBuffers(1, &instanceVbo_);
    instanceVbo_ = 0;
    if (blobVao_) glDeleteVertexArrays(1, &blobVao_);
    if (blobVbo_) glDeleteBuffers(1, &blobVbo_);
    if (blobIbo_) glDeleteBuffers(1, &blobIbo_);
    blobVao_ = blobVbo_ = blobIbo_ = 0;
    blobCapacity_ = 0;
    if (upscaleVao_) glDeleteVertexArrays(1, &upscaleVao_);
    upscaleVao_ = 0;
    ReleaseScaledTarget();
    if (white_) white_->ReleaseGpu();
    white_.reset();
    glReady_ = false;
}

int Renderer::AddOverlay(int order, std::function<void(int, int)> draw) {
    const int token = nextOverlay_++;
    Overlay o{token, order, std::move(draw)};
    // upper_bound finds the place after the entries of equal order, which keeps those in the order
    // they were added. With orders 0, 10, 20, a new 10 goes between the old 10 and 20.
    auto pos = std::upper_bound(overlays_.begin(), overlays_.end(), order,
                                [](int ord, const Overlay& other) { return ord < other.order; });
    overlays_.insert(pos, std::move(o));
    return token;
}

void Renderer::RemoveOverlay(int token) {
    std::erase_if(overlays_, [token](const Overlay& o) { return o.token == token; });
}

void Renderer::RequestScreenshot(std::string path, int frame, std::function<void(bool)> done) {
    screenshots_.push_back({std::move(path), frame, std::move(done)});
}

// --- meshes --------------------------------------------------------------------------------

Renderer::GpuMesh* Renderer::Upload(Mesh& mesh) {
    auto& slot = meshes_[mesh.InstanceId()];
    if (!slot) {
        slot = std::make_unique<GpuMesh>();
        // The cell is held weakly, so this cache does not keep a mesh alive. SweepMeshes uses it
        // to notice that the mesh is gone.
        slot->cell = mesh.Cell();
    }
    GpuMesh& g = *slot;
    if (g.version == mesh.Version()) return g.valid ? &g : nullptr;
    // The version is recorded before the checks and valid is cleared. A broken mesh is then
    // rejected by the line above on later calls, without scanning its indices again until it
    // changes.
    g.version = mesh.Version();
    g.valid = false;

    const size_t n = mesh.vertices.size();
    std::vector<std::uint32_t> indices;
    g.subMeshes.clear();
    for (int s = 0; s < mesh.SubMeshCount(); ++s) {
        const auto& tris = mesh.Triangles(s);
        for (std::uint32_t i : tris) {
            if (i < n) continue;
            if (!badMeshes_[mesh.InstanceId()])
                Log::Error("Mesh '" + mesh.GetName() + "': sub-mesh " + std::to_string(s) +
                           ": triangle index " + std::to_string(i) + " is past its " +
                           std::to_string(n) + " vertices; not drawn");
            // Marks the mesh as reported. Further broken versions stay silent until a good one is
            // uploaded, which erases the mark.
            badMeshes_[mesh.InstanceId()] = true;
            return nullptr;
        }
        // Drops a trailing incomplete triangle: 7 indices give 7 / 3 * 3 = 6.
        const size_t count = tris.size() / 3 * 3;
        // The sub-meshes share one index buffer, and each records its start in bytes. After a
        // first sub-mesh of 36 indices, the second one starts at 36 * 4 = 144.
        g.subMeshes.push_back(
            {indices.size() * sizeof(std::uint32_t), static_cast<GLsizei>(count)});
        indices.insert(indices.end(), tris.begin(), tris.begin() + count);
    }
    badMeshes_.erase(mesh.InstanceId());

    std::vector<float> data;
    data.reserve(n * 8);
    // Normals and texture coordinates are used only when there is exactly one per vertex.
    // Otherwise each vertex gets an upward normal or the coordinate (0, 0), so the layout stays at
    // 8 floats.
    const bool hasNormals = mesh.normals.size() == n, hasUv = mesh.uv.size() == n;
    for (size_t i = 0; i < n; ++i) {
        const Vector3& p = mesh.vertices[i];
        const Vector3 nn = hasNormals ? mesh.normals[i] : Vector3{0, 1, 0};
        const Vector2 uv = hasUv ? mesh.uv[i] : Vector2{0, 0};
        data.insert(data.end(), {p.x, p.y, p.z, nn.x, nn.y, nn.z, uv.x, uv.y});
    }
    const Bounds bounds = mesh.GetBounds();
    g.center = bounds.center;
    g.extents = bounds.extents;
    g.flatRect = IsFlatRectangle(mesh, g.flatNormal);
    g.faceted = IsFaceted(mesh);
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
        // The vertex array must be bound first, since it records the index buffer binding and the
        // attribute layout made while it is bound.
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        FloatAttributes({3, 3, 2});
    } else {
        // Binding the vertex array brings its index buffer back with it. The array buffer binding
        // is not part of that state, so it is bound separately for the refill.
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    }
    // Orphan and refill: a dynamic mesh is rewritten every frame.
    glBufferData(GL_ARRAY_BUFFER, data.size() * sizeof(float), data.data(), GL_DYNAMIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, indices.size() * sizeof(std::uint32_t), indices.data(),
                 GL_DYNAMIC_DRAW);
    glBindVertexArray(0);
    g.valid = true;
    return &g;
}

// Frees the copies whose mesh is gone, either because the cell has expired or because it no longer
// points to an object. The error mark goes too, so badMeshes_ does not keep the ids of swept
// meshes.
void Renderer::SweepMeshes() {
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        auto cell = it->second->cell.lock();
        if (!cell || !cell->object) {
            it->second->Release();
            badMeshes_.erase(it->first);
            // erase returns the next iterator, so the loop must not advance again in this branch.
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
}

// --- frame ---------------------------------------------------------------------------------

bool Renderer::ViewSize(int& width, int& height) const {
    if (window_) {
        window_->DrawableSize(width, height);
        return width > 0 && height > 0;
    }
    width = viewWidth_, height = viewHeight_;
    return width > 0 && height > 0;
}

// Unlike the list of cameras to draw, this does not check IsEnabled, so a disabled camera it
// visits has the right size when it is switched on.
void Renderer::SizeCameras(int width, int height) {
    ForEachObjectOfType<Camera>([&](Camera* c) {
        c->pixelWidth = width;
        c->pixelHeight = height;
    });
}

void Renderer::Render() {
    if (!window_) {
        // Nothing is drawn: requests for frames that have come cannot be met.
        if (!screenshots_.empty()) {
            // Due requests are moved out of the queue before their callbacks run, so a callback
            // may request another screenshot without disturbing the iteration.
            std::vector<Screenshot> due;
            std::erase_if(screenshots_, [&](Screenshot& s) {
                if (s.frame > Time::FrameCount()) return false;
                due.push_back(std::move(s));
                return true;
            });
            for (auto& s : due) {
                Log::Error("Screenshot " + s.path + ": no window to draw frame " +
                           std::to_string(s.frame) + " (no display or GL context)");
                if (s.done) s.done(false);
            }
        }
        return;
    }
    window_->SetVSync(Time::VSyncCount());
    const std::uint64_t start = Clock::Ticks();
    const double freq = static_cast<double>(Clock::TicksPerSecond());
    // Where the platform paces the frames (a browser's animation frames), the wait between
    // the end of the last frame's drawing and this frame's start is the display's for up to
    // one refresh; a longer wait is the frame not being ready (the GPU still drawing the last
    // one), which the scale must answer to.
    if (window_->PacesFrames() && drawnAt_ != 0 && frameBegin_ > drawnAt_)
        paceSeconds_ =
            std::min(Clock::SecondsBetween(drawnAt_, frameBegin_), kDisplayRefreshSeconds);
    // The scale answers to the whole frame since the last one began, simulation included and
    // the wait for a target frame rate left out: that is what the frame rate is made of.
    if (frameStart_ != 0 && autoRenderScale && !window_->IsHidden() && window_->ScalingSavesTime())
        AdaptRenderScale(static_cast<double>(start - frameStart_) / freq - paceSeconds_);
    // Replaced only after the scale has been adapted, which needs the start of the previous frame.
    frameStart_ = start;
    // The frame before goes on screen now, not at its end: a software renderer rasterizes its
    // last pass on its own threads while this frame's simulation runs, instead of the
    // simulation waiting for it.
    if (presentPending_) window_->Swap();
    presentPending_ = false;
    DrawFrame();
    // A hidden window has nothing to present, so the frame is finished here. An on-screen one is
    // only flushed, and its swap is left to the next Render.
    if (window_->IsHidden()) {
        glFinish();
    } else {
        glFlush();
        presentPending_ = true;
    }
    const std::uint64_t drawn = drawnAt_ = Clock::Ticks();
    // Written after DrawFrame because that resets stats_. The span also contains the swap of the
    // previous frame, but not the wait in Pace.
    stats_.renderSeconds = static_cast<double>(drawn - start) / freq;
    Pace();
    // The next Render subtracts this wait from the frame time. Without that, a low target frame
    // rate would look like a slow device and shrink the scene.
    paceSeconds_ = static_cast<double>(Clock::Ticks() - drawn) / freq;
}

void Renderer::AdaptRenderScale(double frameSeconds) {
    // Half a second of frames at a time.
    adaptSeconds_ += frameSeconds;
    // Decides on the average of 60 frames, which is half a second at the 120 fps target and longer
    // when frames are slower. Single spikes are smoothed out.
    if (++adaptFrames_ < 60) return;
    renderScale = NextRenderScale(renderScale, adaptSeconds_ / adaptFrames_);
    adaptSeconds_ = 0;
    adaptFrames_ = 0;
}

// With a target of 120 fps the budget is 0.9 / 120 = 7.5 ms. Frames of 10 ms at scale 1 want 1 *
// 7.5 / 10 = 0.75, which is six steps, so the scale drops from 1 to 0.75 at once.
float Renderer::NextRenderScale(float scale, double averageSeconds) {
    constexpr float kStep = 0.125f, kLowest = 0.5f;
    // A tenth of the frame is kept spare, so that a busier moment stays above the target.
    const double budget = 0.9 / kTargetFps;
    if (averageSeconds > budget && scale > kLowest) {
        // Down in proportion to the overrun, in whole steps and at least one: a start at full
        // size on a slow device settles at once instead of after seconds of slow frames.
        const float wanted = scale * static_cast<float>(budget / averageSeconds);
        // Rounds down to a multiple of 1/8. The small addition keeps a quotient such as 5.99999,
        // which is 6 but for float error, from losing a whole step.
        const float stepped = std::floor(wanted / kStep + 1e-4f) * kStep;
        // The inner minimum forces at least one step down when rounding would land on the current
        // scale again, and the outer maximum stops at one half.
        return std::max(kLowest, std::min(stepped, scale - kStep));
    }
    // Back up a step at a time while there is plenty to spare.
    if (averageSeconds < 0.6 / kTargetFps && scale < 1) return std::min(1.f, scale + kStep);
    // Between 5 ms and 7.5 ms the scale holds, which keeps it from changing with each small
    // variation. Slow frames at the lowest scale and fast ones at full scale also end here.
    return scale;
}

// Reuses the target while the size stays the same and rebuilds it otherwise. Returns 0 when it
// cannot be made, and DrawFrame then draws straight into the window's framebuffer.
GLuint Renderer::ScaledTarget(int width, int height) {
    if (scaledFbo_ && width == scaledWidth_ && height == scaledHeight_) return scaledFbo_;
    ReleaseScaledTarget();
    glGenFramebuffers(1, &scaledFbo_);
    glGenTextures(1, &scaledColor_);
    glGenRenderbuffers(1, &scaledDepth_);
    glBindTexture(GL_TEXTURE_2D, scaledColor_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // Linear filtering smooths the enlarged picture, and clamping keeps the border from blending
    // with the opposite edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindRenderbuffer(GL_RENDERBUFFER, scaledDepth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, scaledFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, scaledColor_, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              scaledDepth_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        Log::Error("Renderer: no offscreen target of " + std::to_string(width) + "x" +
                   std::to_string(height) + "; drawing at full size");
        ReleaseScaledTarget();
        // Full scale with adaptation off means that the next frame does not ask for the target
        // again, which would repeat the failure and the log line.
        renderScale = 1;
        autoRenderScale = false;
        return 0;
    }
    scaledWidth_ = width;
    scaledHeight_ = height;
    return scaledFbo_;
}

void Renderer::ReleaseScaledTarget() {
    if (scaledFbo_) glDeleteFramebuffers(1, &scaledFbo_);
    if (scaledColor_) glDeleteTextures(1, &scaledColor_);
    if (scaledDepth_) glDeleteRenderbuffers(1, &scaledDepth_);
    scaledFbo_ = scaledColor_ = scaledDepth_ = 0;
    scaledWidth_ = scaledHeight_ = 0;
}

// One textured triangle over the window rather than a scaled glBlitFramebuffer: a draw is
// what every GPU and a software rasterizer's threads do fastest, where a stretching blit is a
// slow path of WebGL over ANGLE (measured in headless chromium: the scene at half size with
// the blit came out slower than at full size). The raster switches are left as they were.
void Renderer::UpscaleScene(int width, int height, GLuint fbo) {
    const GLenum switches[] = {GL_DEPTH_TEST, GL_BLEND, GL_CULL_FACE, GL_STENCIL_TEST};
    GLboolean was[std::size(switches)];
    for (size_t i = 0; i < std::size(switches); ++i) {
        was[i] = glIsEnabled(switches[i]);
        glDisable(switches[i]);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, width, height);
    glUseProgram(upscale_->id);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, scaledColor_);
    glUniform1i(upscale_->mainTex, 0);
    glBindVertexArray(upscaleVao_);
    // No attributes are set up in this vertex array, so the vertex shader has to produce the three
    // corners itself.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    for (size_t i = 0; i < std::size(switches); ++i)
        if (was[i]) glEnable(switches[i]);
}

void Renderer::BeginFrame() {
    frameBegin_ = Clock::Ticks();
    int width = 0, height = 0;
    if (ViewSize(width, height)) SizeCameras(width, height);
}

// Waits until one interval after the previous frame's slot. It does nothing when the window is
// hidden, the platform or vertical sync sets the pace, or no target rate is given.
void Renderer::Pace() {
    const int fps = Time::TargetFrameRate();
    if (window_->IsHidden() || window_->PacesFrames() || fps <= 0 || Time::VSyncCount() > 0) {
        // Kept current while not pacing, so that when pacing starts its first interval counts from
        // a recent frame.
        lastPresent_ = Clock::Ticks();
        return;
    }
    const std::uint64_t freq = Clock::TicksPerSecond();
    const std::uint64_t interval = freq / static_cast<std::uint64_t>(fps);
    const std::uint64_t due = lastPresent_ + interval;
    std::uint64_t now = Clock::Ticks();
    if (lastPresent_ != 0 && now < due) {
        const std::uint32_t ms = static_cast<std::uint32_t>((due - now) * 1000 / freq);
        // Sleeps one millisecond less than the whole ones left and spins for the rest, since a
        // sleep may overrun. With 5.4 ms to go, it sleeps 4 ms and spins for about 1.4 ms.
        if (ms > 1) Clock::Sleep(static_cast<int>(ms - 1));
        while ((now = Clock::Ticks()) < due) {
        }
    }
    // A frame that ran late does not make the next ones hurry.
    lastPresent_ = (lastPresent_ != 0 && now < due + interval) ? due : now;
}

void Renderer::DrawFrame() {
    if (!window_ || !glReady_) return;
    // Cleared before the size check, so a frame that is not drawn reports zeros rather than old
    // numbers.
    stats_ = {};
    int width = 0, height = 0;
    window_->DrawableSize(width, height);
    const GLuint fbo = window_->TargetFramebuffer();
    // Returning here skips the screenshots too, so due requests stay queued until a frame is
    // really drawn.
    if (width <= 0 || height <= 0) return;  // minimised

    std::vector<Camera*>& cameras = cameras_;
    cameras.clear();
    ForEachObjectOfType<Camera>([&](Camera* c) {
        if (c->IsEnabled()) cameras.push_back(c);
    });
    // The sort is stable, so cameras of equal depth keep the order in which they were found.
    std::stable_sort(cameras.begin(), cameras.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    SizeCameras(width, height);
    // The main light and the shadow light are chosen separately: the first enabled light may cast
    // no shadows while a later one does.
    Light* light = nullptr;
    Light* shadowLight = nullptr;
    ForEachObjectOfType<Light>([&](Light* l) {
        if (!l->IsEnabled()) return;
        if (!light) light = l;
        if (!shadowLight && l->shadows != Light::LightShadows::None) shadowLight = l;
    });

    glFrontFace(GL_CW);  // clockwise triangles face the viewer (left-handed world)
    glDisable(GL_SCISSOR_TEST);
    shadowsOn_ = false;
    if (!cameras.empty() && shadowLight && shadowMode == ShadowMode::ShadowMap && EnsureShadowMap())
        RenderShadows(cameras.front(), shadowLight);
    shadowLight_ = shadowLight;

    // Making the shadow map leaves its own framebuffer bound, so the window's target is bound
    // again before anything is drawn for the view.
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, width, height);
    if (cameras.empty()) {
        // glClear obeys the depth mask, so depth writes must be on for the depth buffer to be
        // cleared.
        glDepthMask(GL_TRUE);
        glClearColor(0.1f, 0.1f, 0.12f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    // Below full scale the cameras draw into a smaller target, stretched over the window after.
    const float scale = std::clamp(renderScale, 0.25f, 1.f);
    // Rounded to whole pixels and never below one: 1280 x 720 at 0.875 becomes 1120 x 630.
    const int sceneWidth = std::max(1, static_cast<int>(std::lround(width * scale)));
    const int sceneHeight = std::max(1, static_cast<int>(std::lround(height * scale)));
    GLuint sceneFbo = fbo;
    if (!cameras.empty() && (sceneWidth != width || sceneHeight != height))
        if (GLuint scaled = ScaledTarget(sceneWidth, sceneHeight)) sceneFbo = scaled;
    const bool scaled = sceneFbo != fbo;
    for (Camera* c : cameras)
        RenderCamera(c, light, scaled ? sceneWidth : width, scaled ? sceneHeight : height,
                     sceneFbo);
    if (scaled) UpscaleScene(width, height, fbo);
    stats_.renderScale = scaled ? scale : 1.f;
    glBindVertexArray(0);
    RunOverlays(width, height, fbo);
    TakeScreenshots();
    // Sweeping walks the whole mesh cache, so it runs on every 30th drawn frame. The GPU copy of a
    // destroyed mesh may live that much longer.
    if (++framesSinceSweep_ >= 30) {
        framesSinceSweep_ = 0;
        SweepMeshes();
    }
}

void Renderer::RunOverlays(int width, int height, GLuint fbo) {
    if (overlays_.empty()) return;
    // A copy: an overlay may add or remove overlays while it draws.
    const std::vector<Overlay> list = overlays_;
    for (const Overlay& o : list) {
        // Skips an overlay that an earlier one removed during this pass. One added during the pass
        // is not in the copy and first draws in the next frame.
        if (std::none_of(overlays_.begin(), overlays_.end(),
                         [&](const Overlay& x) { return x.token == o.token; }))
            continue;
        // The state is set again for each overlay, because the one before may have changed it.
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glViewport(0, 0, width, height);
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        glDisable(GL_STENCIL_TEST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        o.draw(width, height);
    }
    glBindVertexArray(0);
    // Depth writes were off for the overlays and must be back on, or later depth clears would do
    // nothing.
    glDepthMask(GL_TRUE);
}

std::vector<std::uint8_t> Renderer::ReadPixels(int& width, int& height) {
    width = height = 0;
    if (!window_ || !glReady_) return {};
    window_->DrawableSize(width, height);
    const GLuint fbo = window_->TargetFramebuffer();
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    // GL_BACK is valid for the default framebuffer only. As Render puts off the swap, the back
    // buffer still holds the frame just drawn.
    if (fbo == 0) glReadBuffer(GL_BACK);
    std::vector<std::uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // GL's rows run bottom-up; images run top-down.
    const size_t row = static_cast<size_t>(width) * 4;
    // Swaps rows from the outside in. With a height of 5, rows 0 and 4 and then 1 and 3 change
    // places, and row 2 stays.
    for (int y = 0; y < height / 2; ++y)
        std::swap_ranges(pixels.begin() + y * row, pixels.begin() + (y + 1) * row,
                         pixels.begin() + (height - 1 - y) * row);
    // Blending can leave any alpha in the framebuffer, which would make parts of a saved image
    // see-through, so each pixel is made opaque.
    for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
    return pixels;
}

// Runs after the overlays, so they are in the picture. The pixels are read back once and shared by
// the due requests, and not at all when none is due, since a readback stalls the GPU.
void Renderer::TakeScreenshots() {
    if (screenshots_.empty()) return;
    std::vector<Screenshot> due;
    // Emptying the queue before the callbacks run lets a callback request a new screenshot while
    // the loop below walks its own list.
    std::erase_if(screenshots_, [&](Screenshot& s) {
        if (s.frame > Time::FrameCount()) return false;
        due.push_back(std::move(s));
        return true;
    });
    if (due.empty()) return;
    int w = 0, h = 0;
    std::vector<std::uint8_t> pixels = ReadPixels(w, h);
    for (Screenshot& s : due) {
        const bool ok =
            !pixels.empty() && stbi_write_png(s.path.c_str(), w, h, 4, pixels.data(), w * 4) != 0;
        if (!ok) Log::Error("Screenshot " + s.path + ": cannot write the file");
        if (s.done) s.done(ok);
    }
}

}  // namespace engine
