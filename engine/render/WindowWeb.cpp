#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/render/GpuResource.h"
#include "engine/render/Window.h"

// The browser's window: the page's canvas and a WebGL 2 context on it. The canvas fills the
// page in CSS pixels; its drawing buffer follows at the device pixel ratio, capped so that a
// phone's frame stays within its fill rate (the renderer's own render scale comes on top); the
// page sets the cap (Module.tiptoeMaxPixelRatio, engine/web/platform.js).

namespace engine {

namespace {
constexpr const char* kCanvas = "#canvas";

// Sizes the drawing buffer to the canvas's CSS size at the capped pixel ratio.
void FitCanvas() {
    double cssWidth = 0, cssHeight = 0;
    if (emscripten_get_element_css_size(kCanvas, &cssWidth, &cssHeight) !=
        EMSCRIPTEN_RESULT_SUCCESS)
        return;
    const double cap = EM_ASM_DOUBLE({ return Module.tiptoeMaxPixelRatio; });
    const double ratio = std::clamp(emscripten_get_device_pixel_ratio(), 1.0, std::max(1.0, cap));
    const int width = std::max(1, static_cast<int>(std::lround(cssWidth * ratio)));
    const int height = std::max(1, static_cast<int>(std::lround(cssHeight * ratio)));
    int current = 0, currentHeight = 0;
    emscripten_get_canvas_element_size(kCanvas, &current, &currentHeight);
    if (current != width || currentHeight != height)
        emscripten_set_canvas_element_size(kCanvas, width, height);
}

EM_BOOL OnResize(int, const EmscriptenUiEvent*, void*) {
    FitCanvas();
    return EM_FALSE;
}
}  // namespace

std::unique_ptr<Window> Window::Open(const WindowOptions& options, std::string* error) {
    auto fail = [&](const std::string& why) -> std::unique_ptr<Window> {
        if (error) *error = "Window: " + why;
        return nullptr;
    };
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    attributes.depth = EM_TRUE;
    attributes.stencil = EM_TRUE;  // outlines mask their objects
    attributes.antialias = EM_FALSE;
    attributes.alpha = EM_FALSE;
    attributes.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
    FitCanvas();
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context =
        emscripten_webgl_create_context(kCanvas, &attributes);
    if (context <= 0) return fail("no WebGL 2 context on the page's canvas");
    emscripten_webgl_make_context_current(context);

    std::unique_ptr<Window> w(new Window());
    w->options_ = options;
    w->options_.hidden = false;  // a page always shows its canvas
    w->context_ = reinterpret_cast<void*>(static_cast<std::intptr_t>(context));
    w->gles_ = true;
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, &OnResize);
    GpuResource::ContextCreated();
    return w;
}

namespace {
EMSCRIPTEN_WEBGL_CONTEXT_HANDLE ContextOf(void* context) {
    return static_cast<EMSCRIPTEN_WEBGL_CONTEXT_HANDLE>(reinterpret_cast<std::intptr_t>(context));
}
}  // namespace

Window::~Window() {
    if (!context_) return;
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, nullptr);
    emscripten_webgl_make_context_current(ContextOf(context_));
    GpuResource::ReleaseAllBeforeContextLoss();
    emscripten_webgl_destroy_context(ContextOf(context_));
}

const char* Window::ShaderPrefix() const {
    return "#version 300 es\nprecision highp float;\nprecision highp int;\n"
           "precision highp sampler2DShadow;\n";
}

void Window::DrawableSize(int& width, int& height) const {
    width = height = 0;
    emscripten_get_canvas_element_size(kCanvas, &width, &height);
}

void Window::MakeCurrent() {
    emscripten_webgl_make_context_current(ContextOf(context_));
}

GLuint Window::TargetFramebuffer() {
    return 0;
}

void Window::EnsureOffscreen(int, int) {}
void Window::ReleaseOffscreen() {}

// The browser shows each frame when the frame's callback returns, at the display's rate.
void Window::SetVSync(int count) {
    vsync_ = count;
}

void Window::Swap() {}

bool Window::PacesFrames() const {
    return true;
}

// Measured in headless chromium (WebGL 2 over ANGLE and a software rasterizer) at 390 x 844
// CSS px, DPR 3, in play: the rasterizer's threads spent 18 ms a frame at full scale, 41 ms at
// 0.5 and 38 ms at 0.75, while the game's own frame, which the render scale answers to, did
// not get shorter (its pixels are not shaded here). So the scene stays at full size; a stored
// RenderScale still fixes another.
bool Window::ScalingSavesTime() const {
    return false;
}

bool Window::ReportedSafeArea(float& left, float& right, float& top, float& bottom) const {
    // The page keeps the CSS insets (env(safe-area-inset-*)) in CSS pixels; the drawing buffer
    // is larger by the canvas's own ratio.
    double cssWidth = 0, cssHeight = 0;
    int width = 0, height = 0;
    emscripten_get_element_css_size(kCanvas, &cssWidth, &cssHeight);
    emscripten_get_canvas_element_size(kCanvas, &width, &height);
    if (cssWidth <= 0) return false;
    const double ratio = width / cssWidth;
    left = static_cast<float>(EM_ASM_DOUBLE({ return Module.tiptoeSafeArea(0); }) * ratio);
    right = static_cast<float>(EM_ASM_DOUBLE({ return Module.tiptoeSafeArea(1); }) * ratio);
    top = static_cast<float>(EM_ASM_DOUBLE({ return Module.tiptoeSafeArea(2); }) * ratio);
    bottom = static_cast<float>(EM_ASM_DOUBLE({ return Module.tiptoeSafeArea(3); }) * ratio);
    return true;
}

}  // namespace engine
