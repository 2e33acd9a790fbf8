/*
 * Draws the interface over the frame with the GL context current. UISystem::Draw brings the
 * canvases' draw lists up to date, marks the atlas pages they use and passes both to
 * UIRenderer::Draw, which uploads the atlas and issues one draw call per batch. Each canvas has
 * its own vertex and index buffers, refilled only when its list's version changes. A batch is
 * drawn by one of three programs: textured, glyph coverage or flat colour. Programs and buffers
 * last between frames, while the record of what is bound lasts for one call.
 */
#include "engine/ui/UIRenderer.h"

#include <algorithm>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/Texture.h"
#include "engine/ui/UIAtlas.h"
#include "engine/ui/UISystem.h"

namespace engine {

namespace {
// Maps pixels to clip space with y upwards, matching the bottom-left origin: on a screen 1920
// wide, x = 0 gives -1, 960 gives 0 and 1920 gives 1. The source has no version line because Init
// puts one in front.
const char* kVertex = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out highp vec2 vUv;  // a picture in a large atlas page needs more than half floats
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";
// Picture and vertex colour are multiplied, alpha included, so white vertices show the picture as
// it is.
const char* kFragment = R"(
in highp vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 fragColor;
void main() {
    fragColor = texture(uTex, vUv) * vColor;
}
)";
// A glyph atlas holds one channel of coverage: the text's colour with that coverage as alpha,
// as an RGBA atlas of transparent white would draw it.
const char* kCoverageFragment = R"(
in highp vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 fragColor;
void main() {
    fragColor = vec4(vColor.rgb, vColor.a * texture(uTex, vUv).r);
}
)";
// Untextured quads (panels, dimmers, strips) are plain colour: no texture read per pixel,
// which a software renderer pays for on every pixel of a full-screen dimmer.
const char* kFlatFragment = R"(
in highp vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
void main() {
    fragColor = vColor;
}
)";

}  // namespace

// GL names can be deleted only while their context exists; without one they are simply dropped.
UIRenderer::~UIRenderer() {
    if (GpuResource::ContextAlive()) ReleaseGpu();
}

void UIRenderer::DeleteBuffers(Buffers& b) {
    if (b.vao) glDeleteVertexArrays(1, &b.vao);
    if (b.vbo) glDeleteBuffers(1, &b.vbo);
    if (b.ibo) glDeleteBuffers(1, &b.ibo);
    // Zeroed names make a second call do nothing.
    b.vao = b.vbo = b.ibo = 0;
}

void UIRenderer::ReleaseGpu() {
    if (program_) glDeleteProgram(program_);
    if (coverage_) glDeleteProgram(coverage_);
    if (flat_) glDeleteProgram(flat_);
    if (white_) glDeleteTextures(1, &white_);
    for (Buffers& b : buffers_) DeleteBuffers(b);
    buffers_.clear();
    // A zero program_ makes the next Init build everything again.
    program_ = coverage_ = flat_ = white_ = 0;
    // The screen size is stored in the programs as a uniform, so forgetting it makes the next Draw
    // set it in the new ones.
    screenWidth_ = screenHeight_ = 0;
}

bool UIRenderer::Init() {
    if (program_) return true;
    if (failed_) return false;
    // The version line must come first in a shader, and GLES fragment shaders have no default
    // float precision, so both go into the prefix.
    std::string prefix =
        gles_ ? "#version 300 es\nprecision mediump float;\n" : "#version 330 core\n";
    program_ = BuildProgram(prefix + kVertex, prefix + kFragment, "UI shader");
    coverage_ = BuildProgram(prefix + kVertex, prefix + kCoverageFragment, "UI text shader");
    flat_ = BuildProgram(prefix + kVertex, prefix + kFlatFragment, "UI flat shader");
    if (!program_ || !coverage_ || !flat_) {
        failed_ = true;
        return false;
    }
    screenLoc_ = glGetUniformLocation(program_, "uScreen");
    flatScreenLoc_ = glGetUniformLocation(flat_, "uScreen");
    texLoc_ = glGetUniformLocation(program_, "uTex");
    coverageScreenLoc_ = glGetUniformLocation(coverage_, "uScreen");
    glUseProgram(program_);
    // A sampler's unit is kept by its program, so setting it once is enough as long as Draw binds
    // its textures on unit 0. glUniform acts on the program in use, hence the glUseProgram before
    // each.
    glUniform1i(texLoc_, 0);
    glUseProgram(coverage_);
    glUniform1i(glGetUniformLocation(coverage_, "uTex"), 0);
    const unsigned char white[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // The default minifying filter expects mipmaps, and this texture has none.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    TrackGpu();
    return true;
}

// Returns with the canvas's vertex array bound, ready for glDrawElements. The reference holds only
// until buffers_ changes.
UIRenderer::Buffers& UIRenderer::BuffersFor(const UICanvasDrawing& drawing) {
    auto it = std::find_if(buffers_.begin(), buffers_.end(),
                           [&](const Buffers& b) { return b.canvas == drawing.canvas; });
    if (it == buffers_.end()) {
        Buffers b;
        b.canvas = drawing.canvas;
        glGenVertexArrays(1, &b.vao);
        glGenBuffers(1, &b.vbo);
        glGenBuffers(1, &b.ibo);
        glBindVertexArray(b.vao);
        glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
        // The vertex array records this index buffer, and each attribute pointer below records the
        // vertex buffer bound at that moment, so both must be bound first.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.ibo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UIVertex),
                              reinterpret_cast<void*>(offsetof(UIVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UIVertex),
                              reinterpret_cast<void*>(offsetof(UIVertex, uv)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(UIVertex),
                              reinterpret_cast<void*>(offsetof(UIVertex, color)));
        it = buffers_.insert(buffers_.end(), b);
    }
    glBindVertexArray(it->vao);
    if (it->version != drawing.version) {
        // A new list: its triangles go up once and stay until the canvas changes again.
        const UIMesh& mesh = drawing.list.mesh;
        // The vertex buffer binding is not part of the vertex array and must be made again before
        // filling; the index buffer came back with the array.
        glBindBuffer(GL_ARRAY_BUFFER, it->vbo);
        glBufferData(GL_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(UIVertex)),
                     mesh.vertices.data(), GL_STATIC_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)),
                     mesh.indices.data(), GL_STATIC_DRAW);
        it->version = drawing.version;
    }
    return *it;
}

void UIRenderer::DropBuffersBesides(const std::vector<const UICanvasDrawing*>& drawings) {
    std::erase_if(buffers_, [&](Buffers& b) {
        const bool drawn = std::any_of(drawings.begin(), drawings.end(), [&](const auto* d) {
            return d->canvas == b.canvas && !d->list.batches.empty();
        });
        // The GL names must be deleted here, since erasing the entry frees only the struct.
        if (!drawn) DeleteBuffers(b);
        return !drawn;
    });
}

int UIRenderer::Draw(const std::vector<const UICanvasDrawing*>& drawings, UIAtlas& atlas, int width,
                     int height) {
    // An empty screen has nothing to draw on, and the vertex shader divides by its size.
    if (width <= 0 || height <= 0 || !Init()) return 0;
    // A canvas hidden or gone gives its buffers back.
    DropBuffersBesides(drawings);
    // With nothing to draw, the GL state is left alone and atlas copies stay queued for a later
    // call.
    if (buffers_.empty() && std::all_of(drawings.begin(), drawings.end(),
                                        [](const auto* d) { return d->list.batches.empty(); }))
        return 0;
    // Must come before the loop: a new page has no handle until now, and the binds made here would
    // upset the record kept in `bound`.
    atlas.Upload();
    // Each program keeps its own uScreen, so a new size has to reach all three.
    if (width != screenWidth_ || height != screenHeight_) {
        glUseProgram(flat_);
        glUniform2f(flatScreenLoc_, static_cast<float>(width), static_cast<float>(height));
        glUseProgram(coverage_);
        glUniform2f(coverageScreenLoc_, static_cast<float>(width), static_cast<float>(height));
        glUseProgram(program_);
        glUniform2f(screenLoc_, static_cast<float>(width), static_cast<float>(height));
        screenWidth_ = width, screenHeight_ = height;
    }
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    // Straight alpha in, and the framebuffer's alpha stays opaque for screenshots.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glActiveTexture(GL_TEXTURE0);
    // Each call is a command to the browser's GPU process: state that is already set is not
    // set again.
    GLuint program = 0, bound = 0;
    bool scissor = false;
    GLint box[4] = {0, 0, 0, 0};
    int draws = 0;
    for (const UICanvasDrawing* d : drawings) {
        if (d->list.batches.empty()) continue;
        BuffersFor(*d);
        for (const UIBatch& b : d->list.batches) {
            // Plain colour is the default, and also what a batch gets when its page or picture
            // yields no GL texture.
            GLuint tex = white_, wanted = flat_;
            if (b.page >= 0) {
                if (GLuint h = atlas.PageHandle(b.page)) tex = h, wanted = program_;
            } else if (b.texture) {
                // Handle() binds the texture (uploading it when its pixels are new).
                if (GLuint h = const_cast<Texture*>(b.texture)->Handle()) {
                    // Handle() has changed the binding, so it is recorded; otherwise a later batch
                    // with the previous texture would skip its bind and show this one.
                    tex = bound = h;
                    const bool coverage = b.texture->PixelFormat() == Texture::Format::Coverage8;
                    wanted = coverage ? coverage_ : program_;
                }
            }
            if (wanted != program) glUseProgram(program = wanted);
            if (tex != bound) glBindTexture(GL_TEXTURE_2D, bound = tex);
            if (b.clip) {
                // The corner is cut to whole pixels and the size rounded: a width of 100.6 becomes
                // 101, and 100.4 becomes 100.
                const GLint want[4] = {static_cast<GLint>(b.clip->x), static_cast<GLint>(b.clip->y),
                                       static_cast<GLsizei>(b.clip->width + 0.5f),
                                       static_cast<GLsizei>(b.clip->height + 0.5f)};
                if (!scissor) glEnable(GL_SCISSOR_TEST), scissor = true;
                if (!std::equal(want, want + 4, box)) {
                    std::copy(want, want + 4, box);
                    glScissor(box[0], box[1], box[2], box[3]);
                }
            } else if (scissor) {
                // Without this, an unclipped batch would be cut by the box of the one before it.
                glDisable(GL_SCISSOR_TEST), scissor = false;
            }
            // The offset is in bytes: firstIndex 300 starts at byte 1200.
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.indexCount), GL_UNSIGNED_INT,
                           reinterpret_cast<void*>(static_cast<uintptr_t>(b.firstIndex) *
                                                   sizeof(std::uint32_t)));
            ++draws;
        }
    }
    // The scissor box also limits glClear, so leaving it on would affect whatever is drawn next.
    if (scissor) glDisable(GL_SCISSOR_TEST);
    // Unbinding keeps later index buffer binds from being recorded in the last canvas's vertex
    // array.
    glBindVertexArray(0);
    glUseProgram(0);
    return draws;
}

void UISystem::Draw(int width, int height) {
    SetScreenSize(width, height);
    if (!renderer_) {
        bool gles = false;
        // Asked at the first draw because it needs a current context. GLES version strings contain
        // "OpenGL ES"; anything else, or none, counts as desktop GL.
        const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        if (version && std::string(version).find("OpenGL ES") != std::string::npos) gles = true;
        renderer_ = std::make_unique<UIRenderer>(gles);
        atlas_ = std::make_unique<UIAtlas>();
    }
    // Counted before the pages are touched below, so they are marked with this frame's number.
    ++drawnFrames_;
    const std::vector<const UICanvasDrawing*> drawings = UpdateDrawLists();
    // Pages that kept lists draw from stay in use, though nothing was placed on them now.
    for (const UICanvasDrawing* d : drawings)
        for (const UIBatch& b : d->list.batches) atlas_->Touch(b.page, drawnFrames_);
    // The lists are only borrowed: the pointers in `drawings` must stay valid until this returns.
    const int draws = renderer_->Draw(drawings, *atlas_, width, height);
    if (auto* renderer = GetRuntime().Find<Renderer>()) renderer->CountOverlayDraws(draws);
}

}  // namespace engine
