#pragma once

#include <memory>
#include <string>

#include "engine/render/Gl.h"

struct SDL_Window;

namespace engine {

struct WindowOptions {
    int width = 540;  // portrait, in screen units (the drawable may be larger on high-DPI)
    int height = 960;
    // Hidden: no window on screen; frames are drawn into an offscreen framebuffer of
    // width x height pixels (screenshots, tests, headless runs under a virtual display).
    bool hidden = false;
    std::string title = "Tiptoe";
};

// The game's window and its GL context: GLES 3.0 where the platform has it, else GL 3.3 core;
// shaders are written once to the GLES 3.0 subset and get the matching #version prefix. The
// window never polls events (the input module pumps them); it reads the drawable size instead.
// On the desktop it is an SDL window; in a browser it is the page's canvas with a WebGL 2
// context (Window.cpp or WindowWeb.cpp).
class Window {
public:
    // Opens the window and makes its context current. Gives none and sets `error` to one
    // line when there is no display or no usable GL context.
    static std::unique_ptr<Window> Open(const WindowOptions& options, std::string* error = nullptr);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // The SDL window (none in a browser).
    SDL_Window* Handle() const { return window_; }
    bool IsHidden() const { return options_.hidden; }
    bool IsGles() const { return gles_; }
    // "#version 300 es" or "#version 330 core", with default precisions; put before shader text.
    const char* ShaderPrefix() const;
    // Size in pixels of what frames are drawn into (the drawable, or the offscreen target).
    void DrawableSize(int& width, int& height) const;
    // The framebuffer frames are drawn into: 0 for a visible window, the offscreen one when
    // hidden. Rebuilt on size changes.
    GLuint TargetFramebuffer();
    // 0 = off, 1 = every vertical blank; ignored when hidden.
    void SetVSync(int count);
    // True where the platform calls every frame at the display's rate (a browser's animation
    // frames): the renderer then never waits for a target frame rate itself.
    bool PacesFrames() const;
    // False where drawing the scene smaller and stretching it over the window costs more than
    // the smaller scene saves, so the renderer keeps it at full size unless a scale is set. In
    // a browser the pixels are shaded in its GPU process, out of sight of the game's frame
    // time, and the extra target and stretch pass cost that process more than they save.
    bool ScalingSavesTime() const;
    // The screen's safe area in drawable pixels (left, right, top, bottom), where the platform
    // reports one (a browser's CSS safe-area insets); none on the desktop.
    bool ReportedSafeArea(float& left, float& right, float& top, float& bottom) const;
    void Swap();
    void MakeCurrent();
    // The GL version and renderer, for diagnostics.
    std::string Describe() const;

private:
    Window() = default;
    void EnsureOffscreen(int width, int height);
    void ReleaseOffscreen();

    WindowOptions options_;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;  // SDL_GLContext, or the WebGL context's handle
    bool gles_ = false;
    int vsync_ = -100;
#ifndef __EMSCRIPTEN__
    // The desktop's SDL video and the framebuffer a headless window draws into; the browser's
    // canvas has neither.
    bool videoInit_ = false;
    GLuint fbo_ = 0, colorRb_ = 0, depthRb_ = 0;
    int fboWidth_ = 0, fboHeight_ = 0;
#endif
};

}  // namespace engine
