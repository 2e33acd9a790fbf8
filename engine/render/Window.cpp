/*
 * Opens an SDL window with an OpenGL context and tells the renderer what to draw into, how large
 * it is and which shader prefix fits. Open tries GLES 3.0 and then GL 3.3 core, and the outcome
 * kept in gles_ decides the prefix. A hidden window is never swapped: TargetFramebuffer builds a
 * framebuffer object for it on first use, in the size given by the options. The GL calls act on
 * whichever context is current, so this window's context must be current when TargetFramebuffer is
 * called.
 */
#include "engine/render/Window.h"

#include <SDL.h>

#include "engine/core/Log.h"
#include "engine/render/GpuResource.h"

namespace engine {

namespace {
// SDL reads these attributes when it creates the window and its context, so they must be set
// before SDL_CreateWindow. The reset drops what the previous attempt had asked for.
void SetContextAttributes(bool gles) {
    SDL_GL_ResetAttributes();
    if (gles) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    } else {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);  // outlines mask their objects
}
}  // namespace

std::unique_ptr<Window> Window::Open(const WindowOptions& options, std::string* error) {
    auto fail = [&](const std::string& why) -> std::unique_ptr<Window> {
        if (error) *error = "Window: " + why;
        return nullptr;
    };
    // Checked before SDL is touched, so a refusal leaves nothing to undo. 16384 x 1 passes, 0 x
    // 960 does not.
    if (options.width <= 0 || options.height <= 0 || options.width > 16384 ||
        options.height > 16384)
        return fail("width/height: " + std::to_string(options.width) + " x " +
                    std::to_string(options.height) + " is not a usable window size");

    // A phone holds the game upright; touches and the mouse are handled once each by the
    // input module, so neither is synthesised from the other.
    SDL_SetHint(SDL_HINT_ORIENTATIONS, "Portrait");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return fail(std::string("no display: ") + SDL_GetError());

    // From here on the destructor does the cleanup: with videoInit_ set, an early return also
    // quits the video subsystem.
    std::unique_ptr<Window> w(new Window());
    w->options_ = options;
    w->videoInit_ = true;
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_RESIZABLE;

    std::string lastError;
    // Each attempt needs a window of its own, because the attributes are fixed at its creation. A
    // window whose context fails is destroyed and its pointer cleared, so the destructor cannot
    // destroy it again. If both attempts fail, lastError holds the message of the second.
    for (bool gles : {true, false}) {
        SetContextAttributes(gles);
        w->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                      SDL_WINDOWPOS_CENTERED, options.width, options.height, flags);
        if (!w->window_) {
            lastError = SDL_GetError();
            continue;
        }
        w->context_ = SDL_GL_CreateContext(w->window_);
        if (w->context_) {
            w->gles_ = gles;
            break;
        }
        lastError = SDL_GetError();
        SDL_DestroyWindow(w->window_);
        w->window_ = nullptr;
    }
    if (!w->context_) return fail("no GLES 3.0 or GL 3.3 context: " + lastError);
    SDL_GL_MakeCurrent(w->window_, w->context_);
    GpuResource::ContextCreated();
    // The swap interval applies to the current context, so this follows SDL_GL_MakeCurrent. vsync_
    // starts at -100, which lets this first call past the equality check in SetVSync.
    w->SetVSync(options.hidden ? 0 : 1);
    return w;
}

// GL objects can only be deleted while their context is current and alive, hence the order. Each
// step tests its own member because Open also drops half-built windows here: when no context could
// be made, only the subsystem is left to quit.
Window::~Window() {
    if (context_) {
        SDL_GL_MakeCurrent(window_, context_);
        ReleaseOffscreen();
        GpuResource::ReleaseAllBeforeContextLoss();
        SDL_GL_DeleteContext(context_);
    }
    if (window_) SDL_DestroyWindow(window_);
    if (videoInit_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// GLES gives fragment shaders no default precision for floats or shadow samplers, so the prefix
// declares them; desktop GL needs none.
const char* Window::ShaderPrefix() const {
    return gles_ ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                   "precision highp sampler2DShadow;\n"
                 : "#version 330 core\n";
}

void Window::DrawableSize(int& width, int& height) const {
    if (options_.hidden) {
        width = options_.width;
        height = options_.height;
        return;
    }
    SDL_GL_GetDrawableSize(window_, &width, &height);
}

void Window::MakeCurrent() {
    SDL_GL_MakeCurrent(window_, context_);
}

GLuint Window::TargetFramebuffer() {
    if (!options_.hidden) return 0;
    EnsureOffscreen(options_.width, options_.height);
    return fbo_;
}

void Window::EnsureOffscreen(int width, int height) {
    // An existing framebuffer of the right size is kept and no binding changes; a rebuild leaves
    // the new one bound.
    if (fbo_ && width == fboWidth_ && height == fboHeight_) return;
    ReleaseOffscreen();
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glGenRenderbuffers(1, &colorRb_);
    glBindRenderbuffer(GL_RENDERBUFFER, colorRb_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRb_);
    // Depth and stencil share one packed buffer, attached to both points at once.
    glGenRenderbuffers(1, &depthRb_);
    glBindRenderbuffer(GL_RENDERBUFFER, depthRb_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              depthRb_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        Log::Error("Window: offscreen framebuffer is incomplete");
    fboWidth_ = width;
    fboHeight_ = height;
}

void Window::ReleaseOffscreen() {
    // fbo_ doubles as the mark that the three objects exist, so a second call does nothing.
    if (!fbo_) return;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo_);
    glDeleteRenderbuffers(1, &colorRb_);
    glDeleteRenderbuffers(1, &depthRb_);
    fbo_ = colorRb_ = depthRb_ = 0;
}

// Any positive count becomes an interval of 1, and a repeated count returns without calling SDL.
void Window::SetVSync(int count) {
    if (options_.hidden) count = 0;
    if (count == vsync_) return;
    vsync_ = count;
    SDL_GL_SetSwapInterval(count > 0 ? 1 : 0);
}

void Window::Swap() {
    if (!options_.hidden) SDL_GL_SwapWindow(window_);
}

bool Window::PacesFrames() const {
    return false;
}

bool Window::ScalingSavesTime() const {
    return true;
}

bool Window::ReportedSafeArea(float&, float&, float&, float&) const {
    return false;
}

}  // namespace engine
