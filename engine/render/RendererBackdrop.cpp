// The ground that fills the view behind a level: a flat, untextured rectangle lit by the sun
// has one colour on every pixel, so the camera's clear can paint it. On a software renderer
// that spares shading a third of the screen or more, for the same picture.

#include "engine/render/RendererGl.h"

#include <algorithm>
#include <cmath>

#include <glm/matrix.hpp>

#include "engine/render/Camera.h"
#include "engine/render/Material.h"

namespace engine {

using namespace render_detail;

namespace render_detail {

bool IsFlatRectangle(const Mesh& mesh, Vector3& normal) {
    const size_t n = mesh.vertices.size();
    if (mesh.SubMeshCount() != 1 || n < 3 || mesh.normals.size() != n) return false;
    const Vector3 n0 = mesh.normals[0];
    int axis = -1;
    for (int a = 0; a < 3; ++a)
        if (std::abs(n0[a]) > 0.9999f) axis = a;
    if (axis < 0) return false;
    for (const Vector3& v : mesh.normals)
        if (glm::dot(v, n0) < 0.9999f) return false;
    const Bounds box = mesh.GetBounds();
    const int u = (axis + 1) % 3, w = (axis + 2) % 3;
    const float size = std::max(box.extents[u], box.extents[w]);
    if (size <= 0 || box.extents[axis] > 1e-5f * size) return false;
    // Front faces only, covering the box's face exactly once.
    double area = 0;
    const auto& tris = mesh.Triangles(0);
    if (tris.size() < 3) return false;
    for (size_t i = 0; i + 2 < tris.size(); i += 3) {
        if (tris[i] >= n || tris[i + 1] >= n || tris[i + 2] >= n) return false;
        const Vector3 a = mesh.vertices[tris[i]];
        const Vector3 face =
            glm::cross(mesh.vertices[tris[i + 1]] - a, mesh.vertices[tris[i + 2]] - a);
        if (glm::dot(face, n0) <= 0) return false;
        area += 0.5 * std::abs(face[axis]);
    }
    const double want = 4.0 * box.extents[u] * box.extents[w];
    if (std::abs(area - want) > 1e-4 * want) return false;
    normal = Vector3{0, 0, 0};
    normal[axis] = n0[axis] > 0 ? 1.f : -1.f;
    return true;
}

bool IsFaceted(const Mesh& mesh) {
    const size_t n = mesh.vertices.size();
    if (mesh.normals.size() != n) return false;
    for (int s = 0; s < mesh.SubMeshCount(); ++s) {
        const auto& tris = mesh.Triangles(s);
        for (size_t i = 0; i + 2 < tris.size(); i += 3) {
            if (tris[i] >= n || tris[i + 1] >= n || tris[i + 2] >= n) return false;
            const Vector3 a = mesh.normals[tris[i]];
            if (glm::dot(a, mesh.normals[tris[i + 1]]) < 0.99999f ||
                glm::dot(a, mesh.normals[tris[i + 2]]) < 0.99999f)
                return false;
        }
    }
    return true;
}

}  // namespace render_detail

namespace {

// Signed distance of a box from a plane, for its point nearest to the plane's back.
float FrontGap(const Vector3& point, const Vector3& normal, const Vector3& centre,
               const Vector3& reach) {
    return glm::dot(centre - point, normal) - glm::dot(glm::abs(normal), reach);
}

// Whether the flat rectangle `d` (front side towards the eye) covers every pixel of the view:
// the view's four edges, from the near to the far plane, all cross it, and then so does every
// ray between them.
bool FillsView(const Renderer::DrawItem& d, const glm::mat4& toWorld, const Vector3& eye,
               const Vector3& point, const Vector3& normal) {
    if (!(glm::dot(eye - point, normal) > 0)) return false;  // seen from behind: culled
    const glm::mat4 toLocal = glm::inverse(d.model);
    const Vector3 lo = d.mesh->center - d.mesh->extents;
    const Vector3 hi = d.mesh->center + d.mesh->extents;
    for (const float x : {-1.f, 1.f})
        for (const float y : {-1.f, 1.f}) {
            const glm::vec4 nearH = toWorld * glm::vec4(x, y, -1, 1);
            const glm::vec4 farH = toWorld * glm::vec4(x, y, 1, 1);
            const Vector3 a = Vector3(nearH) / nearH.w, b = Vector3(farH) / farH.w;
            const float da = glm::dot(a - point, normal), db = glm::dot(b - point, normal);
            if (!(da > 0 && db < 0)) return false;
            const Vector3 local = Vector3(toLocal * glm::vec4(a + (b - a) * (da / (da - db)), 1));
            for (int i = 0; i < 3; ++i)
                if (d.mesh->flatNormal[i] == 0 && !(local[i] > lo[i] && local[i] < hi[i]))
                    return false;
        }
    return true;
}

}  // namespace

const Renderer::DrawItem* Renderer::ClearBackdrop(Camera* camera, const FrameLight& light,
                                                  const std::vector<DrawItem>& opaque,
                                                  const std::vector<DrawItem>& transparent,
                                                  Color& colour) const {
    if (camera->clearFlags != Camera::ClearFlags::SolidColor) return nullptr;
    const glm::mat4 toWorld = glm::inverse(camera->ProjectionMatrix() * camera->ViewMatrix());
    const Vector3 eye = camera->GetTransform()->Position();
    const DrawItem* found = nullptr;
    Vector3 point, normal;
    for (const DrawItem& d : opaque) {
        // Untextured, lit by the sun alone (no shadow taps) and without a rim that varies.
        if (!d.backdrop || !d.mesh->flatRect) continue;
        if (d.program != lit_[0].get() && d.program != lit_[4].get()) continue;
        if (d.material->GetColor("_OutColor", Color::Clear()).a > 0) continue;
        point = Vector3(d.model * glm::vec4(d.mesh->center, 1));
        normal =
            math::Normalized(glm::transpose(glm::inverse(glm::mat3(d.model))) * d.mesh->flatNormal);
        if (FillsView(d, toWorld, eye, point, normal)) {
            found = &d;
            break;
        }
    }
    if (!found) return nullptr;

    // Everything else wholly in front: nothing the rectangle would have hidden, or cut. A box
    // that reaches behind it (a turned foot on the ground) is settled by its vertices.
    auto inFront = [&](const DrawItem& d) {
        if (&d == found) return true;
        const glm::mat3 axes(d.model);
        const Vector3 reach = glm::abs(axes[0]) * d.mesh->extents.x +
                              glm::abs(axes[1]) * d.mesh->extents.y +
                              glm::abs(axes[2]) * d.mesh->extents.z;
        if (FrontGap(point, normal, Vector3(d.model * glm::vec4(d.mesh->center, 1)), reach) >= 0)
            return true;
        constexpr size_t kMostVertices = 4096;
        if (!d.source || d.source->vertices.size() > kMostVertices) return false;
        const Vector3 local = glm::transpose(axes) * normal;  // the plane in the mesh's frame
        const float offset = glm::dot(normal, point - Vector3(d.model[3]));
        return std::all_of(d.source->vertices.begin(), d.source->vertices.end(),
                           [&](const Vector3& v) { return glm::dot(local, v) >= offset; });
    };
    if (!std::all_of(opaque.begin(), opaque.end(), inFront) ||
        !std::all_of(transparent.begin(), transparent.end(), inFront))
        return nullptr;
    for (size_t i = 0; i + kBlobFloats <= blobData_.size(); i += kBlobFloats)
        if (glm::dot(Vector3(blobData_[i], blobData_[i + 1], blobData_[i + 2]) - point, normal) < 0)
            return nullptr;
    for (size_t i = 0; i + kParticleFloats <= particleData_.size(); i += kParticleFloats) {
        const Vector3 c(particleData_[i], particleData_[i + 1], particleData_[i + 2]);
        if (glm::dot(c - point, normal) < particleData_[i + kParticleFloats - 1]) return nullptr;
    }

    // The colour its vertices are lit with, as the lit shaders work it out.
    const Color base = found->material->GetColor("_Color", Color::White());
    const float ndl = std::max(glm::dot(normal, light.direction), 0.f);
    const float up = normal.y * 0.5f + 0.5f;
    const Color emission = found->material->IsKeywordEnabled("_EMISSION")
                               ? found->material->GetColor("_EmissionColor")
                               : Color::Black();
    auto channel = [&](float sky, float ground, float sun, float b, float e) {
        const float lit = ground + (sky - ground) * up + sun * ndl;
        return std::clamp(b * lit + e, 0.f, 1.f);
    };
    colour = {channel(ambientSky.r, ambientGround.r, light.color.r, base.r, emission.r),
              channel(ambientSky.g, ambientGround.g, light.color.g, base.g, emission.g),
              channel(ambientSky.b, ambientGround.b, light.color.b, base.b, emission.b), 1};
    return found;
}

}  // namespace engine
