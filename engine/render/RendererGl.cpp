/*
 * Supplies the GL helpers the camera passes share: streaming quads, linking shader variants,
 * setting colours and testing boxes against a view. Blob shadows and particles both go through
 * StreamQuads, which refills the vertex buffer on every call but rebuilds indices and attributes
 * only when the quads outgrow its capacity. The quad helpers act on the vertex array and buffers
 * bound at the time, so the order of binding matters.
 */
#include "engine/render/RendererGl.h"

#include <algorithm>

#include <glm/matrix.hpp>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/render/ShaderProgram.h"

namespace engine::render_detail {

// Two triangles per quad of four vertices, for `quads` quads, into the bound vertex array.
void UploadQuadIndices(GLuint ibo, int quads) {
    // Quad 1 uses vertices 4 to 7 and yields 4, 6, 5 and 4, 7, 6.
    std::vector<std::uint32_t> idx;
    idx.reserve(static_cast<size_t>(quads) * 6);
    for (std::uint32_t q = 0; q < static_cast<std::uint32_t>(quads); ++q)
        idx.insert(idx.end(), {q * 4, q * 4 + 2, q * 4 + 1, q * 4, q * 4 + 3, q * 4 + 2});
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, idx.size() * sizeof(std::uint32_t), idx.data(),
                 GL_STATIC_DRAW);
}

// Sizes {3, 2, 1} give a stride of 24 bytes and offsets 0, 12 and 20.
void FloatAttributes(std::initializer_list<int> sizes) {
    int stride = 0;
    for (int n : sizes) stride += n;
    int location = 0, offset = 0;
    for (int n : sizes) {
        glEnableVertexAttribArray(location);
        glVertexAttribPointer(location++, n, GL_FLOAT, GL_FALSE,
                              static_cast<GLsizei>(stride * sizeof(float)),
                              reinterpret_cast<void*>(offset * sizeof(float)));
        offset += n;
    }
}

void StreamQuads(GLuint vao, GLuint vbo, GLuint ibo, int& capacity, const std::vector<float>& data,
                 int quads, std::initializer_list<int> layout) {
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, data.size() * sizeof(float), data.data(), GL_STREAM_DRAW);
    // Growing from 8 for 9 quads gives 16, for 20 gives 20. The vertex array remembers its
    // attributes and index buffer, so smaller draws skip this; each vertex array must therefore
    // keep one layout.
    if (quads > capacity) {
        capacity = std::max(quads, capacity * 2);
        UploadQuadIndices(ibo, capacity);
        FloatAttributes(layout);
    }
}

// Variant bits combine: 5 is textured and faceted. Returns null if the build fails, and otherwise
// leaves the new program current.
std::unique_ptr<Renderer::Program> Link(const char* prefix, const char* vs, const char* fs,
                                        const std::string& name, int variant) {
    std::string head = prefix;
    if (variant & 1) head += "#define MAIN_TEXTURE\n";
    if (variant & 2) head += "#define RECEIVE_SHADOWS\n";
    head += variant & 4 ? "#define FACET flat\n" : "#define FACET\n";
    GLuint p = BuildProgram(head + vs, head + fs, "Renderer: shader " + name);
    if (!p) return nullptr;
    auto prog = std::make_unique<Renderer::Program>();
    prog->id = p;
    // A uniform the program lacks gets location -1, which glUniform calls ignore, so one set of
    // fields serves all shaders.
    auto loc = [p](const char* n) { return glGetUniformLocation(p, n); };
    prog->model = loc("uModel");
    prog->normalMat = loc("uNormalMat");
    prog->viewProj = loc("uViewProj");
    prog->shadowMat = loc("uShadowMat");
    prog->color = loc("uColor");
    prog->mainTex = loc("uMainTex");
    prog->lightDir = loc("uLightDir");
    prog->lightColor = loc("uLightColor");
    prog->sky = loc("uSky");
    prog->ground = loc("uGround");
    prog->emission = loc("uEmission");
    prog->rim = loc("uRim");
    prog->eye = loc("uEye");
    prog->shadowMap = loc("uShadowMap");
    prog->shadowStrength = loc("uShadowStrength");
    prog->shadowTexel = loc("uShadowTexel");
    prog->center = loc("uCenter");
    prog->halfSize = loc("uHalfSize");
    prog->width = loc("uWidth");
    prog->right = loc("uRight");
    prog->up = loc("uUp");
    glUseProgram(p);
    glUniform1i(prog->mainTex, 0);
    glUniform1i(prog->shadowMap, 1);
    return prog;
}

void SetColor3(GLint loc, const Color& c, float k) {
    glUniform3f(loc, c.r * k, c.g * k, c.b * k);
}
void SetColor4(GLint loc, const Color& c) {
    glUniform4f(loc, c.r, c.g, c.b, c.a);
}

// Transposing makes the matrix rows indexable. Clip space requires -w <= x, so row 3 plus row 0 is
// the left plane, and the others follow alike.
Frustum::Frustum(const glm::mat4& m) {
    const glm::mat4 t = glm::transpose(m);
    planes[0] = t[3] + t[0];
    planes[1] = t[3] - t[0];
    planes[2] = t[3] + t[1];
    planes[3] = t[3] - t[1];
    planes[4] = t[3] + t[2];
    planes[5] = t[3] - t[2];
}

// Rejects a box only when it lies wholly behind one plane, so some boxes outside near a corner
// still pass. Planes need no normalising, as both sides scale with the normal's length.
bool Frustum::Overlaps(const Vector3& centre, const Vector3& extents) const {
    for (const glm::vec4& p : planes) {
        const Vector3 n(p);
        if (glm::dot(n, centre) + p.w < -glm::dot(glm::abs(n), extents)) return false;
    }
    return true;
}

}  // namespace engine::render_detail
