#pragma once

// The renderer's GL-side pieces shared by its source files: Renderer.cpp (window, meshes, the
// frame), RendererPasses.cpp (shadow map, opaque and transparent queues) and RendererEffects.cpp
// (outlines, particles, blob shadows).

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>

#include "engine/render/Renderer.h"

namespace engine {

class Component;

// The per-instance arrays of an instanced draw: the model matrix's four columns, then the
// normal matrix's three, at these attribute locations.
constexpr GLuint kFirstInstanceLocation = 3;
constexpr GLuint kInstanceLocations = 7;

struct Renderer::GpuMesh {
    struct Range {
        std::uintptr_t offset;  // bytes into the index buffer
        GLsizei count;
    };
    GLuint vao = 0, vbo = 0, ibo = 0;
    std::uint64_t version = 0;
    std::weak_ptr<ObjectCell> cell;
    std::vector<Range> subMeshes;
    Vector3 center{0, 0, 0};
    Vector3 extents{0, 0, 0};
    // A flat rectangle across its box, facing along one local axis with one normal (a ground
    // plane): lit per vertex by a sun, every pixel of it has the same colour.
    bool flatRect = false;
    Vector3 flatNormal{0, 1, 0};
    // Every triangle's corners share one normal (boxes, planes): lit per vertex by a sun, each
    // triangle is one colour, so nothing needs interpolating across its pixels.
    bool faceted = false;
    bool valid = false;
    // Whether its vertex array has the per-instance arrays on. They stay on from one instanced
    // draw to the next (a browser's WebGL checks and forwards every switch), and go off only
    // before the mesh is drawn without instances.
    bool instanceArrays = false;
    // Binds the vertex array for a draw without instances.
    void BindWithoutInstances() {
        glBindVertexArray(vao);
        if (!instanceArrays) return;
        for (GLuint loc = kFirstInstanceLocation; loc < kFirstInstanceLocation + kInstanceLocations;
             ++loc)
            glDisableVertexAttribArray(loc);
        instanceArrays = false;
    }
    void Release() {
        if (vao) glDeleteVertexArrays(1, &vao);
        if (vbo) glDeleteBuffers(1, &vbo);
        if (ibo) glDeleteBuffers(1, &ibo);
        vao = vbo = ibo = 0;
        instanceArrays = false;
    }
};

struct Renderer::Program {
    GLuint id = 0;
    GLint model, normalMat, viewProj, shadowMat, color, mainTex, lightDir, lightColor, sky, ground,
        emission, rim, eye, shadowMap, shadowStrength, shadowTexel, center, halfSize, width, right,
        up;
    bool lit = false;
    bool doubleSided = false;
};

struct Renderer::DrawItem {
    GpuMesh* mesh;
    int subMesh;
    const Material* material;
    Program* program;
    glm::mat4 model;
    float distance;      // along the view; for an opaque backdrop, from the eye to its box
    bool backdrop;       // floors and other big surfaces: drawn after what stands on them
    const Mesh* source;  // the mesh uploaded as `mesh`
};

// The sun as a camera's pass lights with it: towards the light, and its colour times intensity.
struct Renderer::FrameLight {
    Vector3 direction{0, 1, 0};
    Color color = Color::Black();
};

namespace render_detail {

// Floats per vertex of the streamed blob-shadow and particle quads (position first; a
// particle's size last).
inline constexpr size_t kBlobFloats = 6, kParticleFloats = 10;

// Half-diagonal (world units) above which an opaque mesh counts as a backdrop.
inline constexpr float kBackdropReach = 6.f;

// Whether `mesh` is one sub-mesh of triangles that exactly fill its box's face across one local
// axis, front faces and every normal along that axis; `normal` gets the axis.
bool IsFlatRectangle(const Mesh& mesh, Vector3& normal);

// Whether the three corners of every triangle of `mesh` have the same normal.
bool IsFaceted(const Mesh& mesh);

// Two triangles per quad of four vertices, for `quads` quads, into the bound vertex array.
void UploadQuadIndices(GLuint ibo, int quads);
std::unique_ptr<Renderer::Program> Link(const char* prefix, const char* vs, const char* fs,
                                        const std::string& name, int variant = 0);
// Interleaved float attributes at locations 0, 1, ... of the bound vertex array and buffer, with
// `sizes` floats each.
void FloatAttributes(std::initializer_list<int> sizes);
// Streams `data` (quads of four vertices in the `layout` of FloatAttributes) into a vertex
// array whose index buffer grows, doubling, to `capacity` quads.
void StreamQuads(GLuint vao, GLuint vbo, GLuint ibo, int& capacity, const std::vector<float>& data,
                 int quads, std::initializer_list<int> layout);
// The corners of a unit quad, in the order UploadQuadIndices expects.
inline constexpr float kQuadCorners[4][2] = {
    {-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
void SetColor3(GLint loc, const Color& c, float k = 1);
void SetColor4(GLint loc, const Color& c);

// The six planes of a view-projection, pointing inwards.
struct Frustum {
    glm::vec4 planes[6];
    explicit Frustum(const glm::mat4& m);
    bool Overlaps(const Vector3& centre, const Vector3& extents) const;
};

}  // namespace render_detail

}  // namespace engine
