#include "engine/ui/UIRenderer.h"

#include <string>
#include "engine/ui/UIAtlas.h"

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/Texture.h"
#include "engine/ui/UISystem.h"

namespace engine {

namespace {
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
in vec2 vUv;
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

UIRenderer::~UIRenderer() {
    if (GpuResource::ContextAlive()) ReleaseGpu();
}

void UIRenderer::ReleaseGpu() {
    if (program_) glDeleteProgram(program_);
    if (coverage_) glDeleteProgram(coverage_);
    if (flat_) glDeleteProgram(flat_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (ibo_) glDeleteBuffers(1, &ibo_);
    if (white_) glDeleteTextures(1, &white_);
    program_ = coverage_ = flat_ = vao_ = vbo_ = ibo_ = white_ = 0;
}

bool UIRenderer::Init() {
    if (program_) return true;
    if (failed_) return false;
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
    coverageTexLoc_ = glGetUniformLocation(coverage_, "uTex");
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UIVertex),
                          reinterpret_cast<void*>(offsetof(UIVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UIVertex),
                          reinterpret_cast<void*>(offsetof(UIVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(UIVertex),
                          reinterpret_cast<void*>(offsetof(UIVertex, color)));
    glBindVertexArray(0);
    const unsigned char white[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    TrackGpu();
    return true;
}

int UIRenderer::Draw(UIDrawList& list, UIAtlas& atlas, int width, int height) {
    if (list.batches.empty() || width <= 0 || height <= 0 || !Init()) return 0;
    atlas.Upload();
    glUseProgram(flat_);
    glUniform2f(flatScreenLoc_, static_cast<float>(width), static_cast<float>(height));
    glUseProgram(coverage_);
    glUniform2f(coverageScreenLoc_, static_cast<float>(width), static_cast<float>(height));
    glUniform1i(coverageTexLoc_, 0);
    glUseProgram(program_);
    glUniform2f(screenLoc_, static_cast<float>(width), static_cast<float>(height));
    glUniform1i(texLoc_, 0);
    GLuint current = program_;
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(list.mesh.vertices.size() * sizeof(UIVertex)),
                 list.mesh.vertices.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(list.mesh.indices.size() * sizeof(std::uint32_t)),
                 list.mesh.indices.data(), GL_STREAM_DRAW);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Straight alpha in, and the framebuffer's alpha stays opaque for screenshots.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    for (const UIBatch& b : list.batches) {
        GLuint tex = white_;
        GLuint program = flat_;
        if (b.page >= 0) {
            if (GLuint h = atlas.PageHandle(b.page)) tex = h, program = program_;
        } else if (b.texture) {
            GLuint h = const_cast<Texture*>(b.texture)->Handle();
            if (h) {
                tex = h;
                program =
                    b.texture->PixelFormat() == Texture::Format::Coverage8 ? coverage_ : program_;
            }
        }
        if (program != current) glUseProgram(current = program);
        glBindTexture(GL_TEXTURE_2D, tex);
        if (b.clip) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(static_cast<GLint>(b.clip->x), static_cast<GLint>(b.clip->y),
                      static_cast<GLsizei>(b.clip->width + 0.5f),
                      static_cast<GLsizei>(b.clip->height + 0.5f));
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        glDrawElements(
            GL_TRIANGLES, static_cast<GLsizei>(b.indexCount), GL_UNSIGNED_INT,
            reinterpret_cast<void*>(static_cast<uintptr_t>(b.firstIndex) * sizeof(std::uint32_t)));
    }
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
    glUseProgram(0);
    return static_cast<int>(list.batches.size());
}

void UISystem::Draw(int width, int height) {
    SetScreenSize(width, height);
    if (!renderer_) {
        bool gles = false;
        const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        if (version && std::string(version).find("OpenGL ES") != std::string::npos) gles = true;
        renderer_ = std::make_unique<UIRenderer>(gles);
        atlas_ = std::make_unique<UIAtlas>();
    }
    ++drawnFrames_;
    UIDrawList list;
    BuildDrawList(list);
    const int draws = renderer_->Draw(list, *atlas_, width, height);
    if (auto* renderer = GetRuntime().Find<Renderer>()) renderer->CountOverlayDraws(draws);
}

}  // namespace engine
