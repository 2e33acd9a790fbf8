#pragma once

// The renderer draws the scene once per frame in the render phase, when there is a window (or
// a hidden window's offscreen target). A frame:
//   1. shadow map of the first enabled light with shadows (ShadowMode::ShadowMap only)
//   2. per enabled camera, in ascending depth: clear, opaque renderers (grouped by material,
//      front to back), blob shadows, outlines, transparent renderers (back to front), particles;
//      a flat, evenly lit ground that fills the whole view behind all else is painted by the
//      clear in its own colour instead of being drawn
//   3. overlays (the interface), in ascending order, on the whole drawable
//   4. a requested screenshot of this frame
//   5. a flush, and the swap at the start of the next frame's drawing (after its simulation);
//      then a wait for the target frame rate when there is no vertical sync
// GPU copies of meshes are made on first draw and remade when a mesh's Version() changes;
// they are kept here by the mesh's id and dropped when the mesh is gone, and all GL objects
// are released before the window's context is destroyed.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <glm/mat4x4.hpp>

#include "engine/core/Color.h"
#include "engine/core/Mesh.h"
#include "engine/core/Subsystem.h"
#include "engine/render/Gl.h"
#include "engine/render/Window.h"

namespace engine {

class Camera;
class Light;
class Material;
class MeshRenderer;
class Outline;
class Texture;

struct FrameStats {
    int drawCalls = 0;
    int triangles = 0;
    int shadowCasters = 0;
    int overlayDraws = 0;      // the interface's draws over the scene
    double renderSeconds = 0;  // drawing, presenting included (waiting for the frame rate not)
    float renderScale = 1;     // the fraction of the window's size the scene was drawn at
};

class Renderer : public Subsystem {
public:
    explicit Renderer(Runtime& runtime);
    ~Renderer() override;

    // Opens the window (or hidden offscreen target). False, with one error line in the log,
    // when there is no display or GL context; the game then runs without drawing.
    bool OpenWindow(const WindowOptions& options = {});
    void CloseWindow();
    bool HasWindow() const { return window_ != nullptr; }
    Window* GetWindow() const { return window_.get(); }

    // Overlays draw after the 3D pass, in ascending order (equal orders in the order added),
    // with the frame's framebuffer bound, the viewport on the whole drawable, depth test off
    // and alpha blending on. Returns a token for RemoveOverlay.
    int AddOverlay(int order, std::function<void(int width, int height)> draw);
    void RemoveOverlay(int token);

    // Writes frame number `frame` (Time::FrameCount) as a PNG, after the overlays; a frame
    // already passed is taken at the next drawn frame. `done` reports success; a failure is
    // also logged, naming the file.
    void RequestScreenshot(std::string path, int frame, std::function<void(bool ok)> done = {});
    bool ScreenshotPending() const { return !screenshots_.empty(); }
    // Reads back the current frame (RGBA, top row first); empty without a window.
    std::vector<std::uint8_t> ReadPixels(int& width, int& height);

    // Light that reaches every surface, from above and from below.
    Color ambientSky{0.4f, 0.44f, 0.52f, 1};
    Color ambientGround{0.24f, 0.21f, 0.2f, 1};
    // How lights with shadows cast them. Blob: a soft disc on the ground (at groundHeight)
    // under every shadow caster up to blobMaxSize across, fading with its height above the
    // ground; cheap enough for a software renderer. ShadowMap: real shadows from a depth map of
    // shadowMapSize around what the main camera sees (shadowDistance: half its side); it costs
    // a second pass over every caster and four filtered taps per pixel.
    enum class ShadowMode { Blob, ShadowMap };
    ShadowMode shadowMode = ShadowMode::Blob;
    float groundHeight = 0;
    float blobMaxSize = 4;
    Color blobColor{0.12f, 0.08f, 0.1f, 1};
    float shadowDistance = 18;
    int shadowMapSize = 1024;

    // The scene (not the interface) is drawn at this fraction of the window's size and scaled
    // up: a quarter fewer pixels to shade at 0.87. With autoRenderScale an on-screen window
    // picks the fraction itself from the measured frame time, for kTargetFps, where a smaller
    // scene saves time on its platform (Window::ScalingSavesTime).
    float renderScale = 1;
    bool autoRenderScale = true;
    static constexpr int kTargetFps = 120;
    // The refresh of a display that paces the frames itself (a browser's): 60 Hz, as most
    // phones have.
    static constexpr double kDisplayRefreshSeconds = 1.0 / 60;
    // The scale after half a second of frames that took `averageSeconds` each at `scale`:
    // lower (in steps of 1/8, to 1/2) when they take over 90 % of 1/kTargetFps, a step higher
    // when they take under 60 % of it.
    static float NextRenderScale(float scale, double averageSeconds);

    const FrameStats& LastFrame() const { return stats_; }
    // An overlay counts the draws it made this frame.
    void CountOverlayDraws(int draws) { stats_.overlayDraws += draws; }
    int Priority() const override { return 1000; }  // after other subsystems' render work
    // Notes when the frame began (the wait for the display ends there), and tells every
    // camera the size it draws at before the frame's game code runs, so that what is framed
    // or projected in Update already matches the drawn frame.
    void BeginFrame() override;
    void Render() override;
    // The size of the view: the window's drawable, or without a window the size set with
    // SetViewSize (a headless run that replays a window's input). False when neither is known.
    bool ViewSize(int& width, int& height) const;
    void SetViewSize(int width, int height) { viewWidth_ = width, viewHeight_ = height; }
    // Draws a frame now without swapping or pacing (tests, tools).
    void DrawFrame();

    // GPU-side state, defined in Renderer.cpp.
    struct GpuMesh;
    struct Program;
    struct DrawItem;
    struct FrameLight;

private:
    struct Overlay {
        int token;
        int order;
        std::function<void(int, int)> draw;
    };
    struct Screenshot {
        std::string path;
        int frame;
        std::function<void(bool)> done;
    };

    bool InitGl();
    // A scene shader linked on its first use; none when it does not link (logged once, and
    // what it would draw is left out).
    Program* LinkOnce(std::unique_ptr<Program>& slot, const char* vs, const char* fs,
                      const char* name, int variant = 0);
    Program* LitVariant(int variant);
    Program* UnlitVariant(int variant);
    // The shadow map's texture, framebuffer and shaders, made once; false when they cannot be.
    bool EnsureShadowMap();
    void ReleaseGl();
    GpuMesh* Upload(Mesh& mesh);
    void SweepMeshes();
    void CollectDraws(Camera* camera, int height, std::vector<DrawItem>& opaque,
                      std::vector<DrawItem>& transparent);
    void RenderShadows(Camera* camera, Light* light);
    void RenderCamera(Camera* camera, Light* light, int width, int height, GLuint fbo);
    void DrawItems(const std::vector<DrawItem>& items);
    void DrawOutlines(Camera* camera, int width, int height);
    // The quads of this camera's particles and blob shadows into particleData_ / blobData_.
    void CollectParticles(Camera* camera);
    void CollectBlobShadows(Camera* camera, Light* light);
    void DrawParticles(Camera* camera);
    void DrawBlobShadows(Camera* camera);
    // The opaque item the camera's clear paints instead of drawing it: a flat, untextured,
    // evenly lit rectangle (the ground round a level) that fills the whole view behind
    // everything else drawn, with `colour` the colour its pixels would get. nullptr when none.
    const DrawItem* ClearBackdrop(Camera* camera, const FrameLight& light,
                                  const std::vector<DrawItem>& opaque,
                                  const std::vector<DrawItem>& transparent, Color& colour) const;
    void ApplyMaterial(Program& p, const Material* m);
    void RunOverlays(int width, int height, GLuint fbo);
    // The offscreen target the scene is drawn into below full scale.
    GLuint ScaledTarget(int width, int height);
    void ReleaseScaledTarget();
    void UpscaleScene(int width, int height, GLuint fbo);
    void AdaptRenderScale(double frameSeconds);
    void SizeCameras(int width, int height);
    void TakeScreenshots();
    void Pace();

    std::unique_ptr<Window> window_;
    int viewWidth_ = 0, viewHeight_ = 0;
    bool glReady_ = false;
    std::unordered_map<std::uint64_t, std::unique_ptr<GpuMesh>> meshes_;
    std::unordered_map<std::uint64_t, bool> badMeshes_;  // reported once each
    // Variants: bit 0 = main texture, bit 1 = receives shadows (lit only), bit 2 = faceted (lit
    // only: one light per triangle, not interpolated). Fill rate is what
    // a software renderer runs short of, so no pixel pays for a texture or shadow it lacks.
    std::unique_ptr<Program> lit_[8], unlit_[2];
    std::unique_ptr<Program> outline_, depth_, particle_, blob_, upscale_;
    std::unordered_set<const void*> unlinkable_;  // slots whose program failed to link
    GLuint shadowFbo_ = 0, shadowTex_ = 0;
    int shadowTexSize_ = 0;
    bool shadowMapFailed_ = false;  // reported once; shadows stay off
    glm::mat4 shadowMatrix_{1};
    bool shadowsOn_ = false;
    Light* shadowLight_ = nullptr;  // this frame's
    GLuint particleVao_ = 0, particleVbo_ = 0, particleIbo_ = 0;
    int particleCapacity_ = 0;
    GLuint instanceVbo_ = 0;
    std::vector<float> instanceData_;
    GLuint blobVao_ = 0, blobVbo_ = 0, blobIbo_ = 0;
    int blobCapacity_ = 0;
    std::shared_ptr<Texture> white_;
    std::shared_ptr<Material> defaultMaterial_;
    std::vector<Overlay> overlays_;
    int nextOverlay_ = 1;
    std::vector<Screenshot> screenshots_;
    FrameStats stats_;
    int framesSinceSweep_ = 0;
    GLuint scaledFbo_ = 0, scaledColor_ = 0, scaledDepth_ = 0;  // colour: a texture
    GLuint upscaleVao_ = 0;  // no attributes: the core profile still wants one bound
    int scaledWidth_ = 0, scaledHeight_ = 0;
    double adaptSeconds_ = 0;
    int adaptFrames_ = 0;
    std::uint64_t lastPresent_ = 0;
    bool presentPending_ = false;   // the frame drawn last is flushed but not yet on screen
    std::uint64_t frameStart_ = 0;  // when the last frame's rendering began
    std::uint64_t frameBegin_ = 0;  // this frame's start
    std::uint64_t drawnAt_ = 0;     // when the last frame's drawing ended
    double paceSeconds_ = 0;        // how long it then waited for the target frame rate
    // Scratch lists of a frame, kept so that a frame allocates nothing for them.
    std::vector<Camera*> cameras_;
    std::vector<Outline*> outlines_;
    std::vector<float> blobData_, particleData_;
};

}  // namespace engine
