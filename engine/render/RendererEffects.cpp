// What a camera draws over its scene: outlines, particles and blob shadows.

#include "engine/render/RendererGl.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/matrix.hpp>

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

namespace engine {

using namespace render_detail;

// Expects the opaque scene's depth in the bound framebuffer, so RenderCamera calls this after the
// opaque items. Culling is left off on return, which DrawItems tolerates because it sets culling
// itself whenever it takes up a program.
void Renderer::DrawOutlines(Camera* camera, int width, int height) {
    std::vector<Outline*>& outlines = outlines_;
    outlines.clear();
    ForEachObjectOfType<Outline>([&](Outline* o) {
        if (o->IsEnabled() && o->outlineWidth > 0) outlines.push_back(o);
    });
    // The program is requested only when some enabled outline has a positive width, and a null
    // result skips the pass before any GL state changes.
    Program* outline = outlines.empty() ? nullptr
                                        : LinkOnce(outline_, shaders::kOutlineVertex,
                                                   shaders::kOutlineFragment, "Outline");
    if (!outline) return;
    const glm::mat4 viewProj = camera->ProjectionMatrix() * camera->ViewMatrix();
    glUseProgram(outline_->id);
    glUniformMatrix4fv(outline_->viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform2f(outline_->halfSize, width * 0.5f, height * 0.5f);
    glEnable(GL_STENCIL_TEST);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    // Each outline on its own: mark its objects in the stencil, then draw the widened hull
    // where nothing is marked, so touching outlined objects still get their own rims.
    for (Outline* o : outlines) {
        struct Part {
            GpuMesh* mesh;
            glm::mat4 model;
        };
        // Gathered up front because each outline draws the same parts twice, first as the mark and
        // then as the rim.
        std::vector<Part> parts;
        for (const Ref<MeshRenderer>& ref : o->Renderers()) {
            MeshRenderer* r = ref.Get();
            if (!r || !camera->Draws(*r)) continue;
            MeshFilter* filter = r->GetComponent<MeshFilter>();
            if (!filter || !filter->mesh) continue;
            if (GpuMesh* g = Upload(*filter->mesh))
                parts.push_back({g, r->GetTransform()->LocalToWorldMatrix()});
        }
        if (parts.empty()) continue;
        // glClear obeys the stencil write mask, and the previous outline left it at 0. Without
        // opening it here the clear would do nothing and the earlier outline's marks would cut
        // holes in this one's rim.
        glStencilMask(0xFF);
        glClear(GL_STENCIL_BUFFER_BIT);
        auto drawParts = [&] {
            for (const Part& p : parts) {
                glUniformMatrix4fv(outline_->model, 1, GL_FALSE, glm::value_ptr(p.model));
                glUniform3f(outline_->center, p.mesh->center.x, p.mesh->center.y, p.mesh->center.z);
                p.mesh->BindWithoutInstances();
                for (const auto& range : p.mesh->subMeshes) {
                    glDrawElements(GL_TRIANGLES, range.count, GL_UNSIGNED_INT,
                                   reinterpret_cast<void*>(range.offset));
                    ++stats_.drawCalls;
                }
            }
        };
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glStencilFunc(GL_ALWAYS, 1, 0xFF);
        // With the depth test off below, every fragment takes the third operation, so the whole
        // silhouette is set to 1.
        glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
        glUniform1f(outline_->width, 0);
        // The silhouette is marked whatever covers it: the object's own depth is already in the
        // buffer, and an equal depth computed by another shader may fail the test and leave
        // the object unmarked, so that the rim pass fills it whole.
        glDisable(GL_DEPTH_TEST);
        drawParts();
        // The rim is tested against depth again, so nearer geometry hides it.
        glEnable(GL_DEPTH_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glStencilFunc(GL_NOTEQUAL, 1, 0xFF);
        glStencilMask(0);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        SetColor4(outline_->color, o->outlineColor);
        glUniform1f(outline_->width, o->outlineWidth);
        drawParts();
    }
    // The last rim pass left the write mask at 0, which would block later stencil clears.
    glStencilMask(0xFF);
    glDisable(GL_STENCIL_TEST);
    glDepthMask(GL_TRUE);
}

// Runs before ClearBackdrop, which reads these centres and sizes to decide whether a particle
// reaches behind the ground.
void Renderer::CollectParticles(Camera* camera) {
    std::vector<float>& data = particleData_;
    data.clear();
    ForEachObjectOfType<ParticleSystem>([&](ParticleSystem* ps) {
        if (!camera->Draws(*ps)) return;
        for (const auto& p : ps->Particles()) {
            const Vector3 c = ps->WorldPosition(p);
            // All four vertices repeat the centre, and the corner travels beside it because the
            // camera's axes are only supplied in DrawParticles. The ten floats must add up to
            // kParticleFloats, with the size last, where ClearBackdrop looks for it.
            for (const auto& k : kQuadCorners)
                data.insert(data.end(), {c.x, c.y, c.z, k[0], k[1], p.color.r, p.color.g, p.color.b,
                                         p.color.a, p.size});
        }
    });
}

// Relies on RenderCamera having turned blending on and depth writes off, and draws the quads in
// collection order, unsorted.
void Renderer::DrawParticles(Camera* camera) {
    const std::vector<float>& data = particleData_;
    // Four vertices of ten floats make 40 per quad, so 120 floats are 3 quads.
    const int quads = static_cast<int>(data.size() / (4 * kParticleFloats));
    if (quads == 0 ||
        !LinkOnce(particle_, shaders::kParticleVertex, shaders::kParticleFragment, "Particle"))
        return;
    // The layout has to follow the order CollectParticles writes: centre, corner, colour, size.
    StreamQuads(particleVao_, particleVbo_, particleIbo_, particleCapacity_, data, quads,
                {3, 2, 4, 1});
    const Transform* ct = camera->GetTransform();
    const Vector3 right = ct->Right(), up = ct->Up();
    const glm::mat4 viewProj = camera->ProjectionMatrix() * camera->ViewMatrix();
    glUseProgram(particle_->id);
    glUniformMatrix4fv(particle_->viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform3f(particle_->right, right.x, right.y, right.z);
    glUniform3f(particle_->up, up.x, up.y, up.z);
    glDisable(GL_CULL_FACE);
    glDrawElements(GL_TRIANGLES, quads * 6, GL_UNSIGNED_INT, nullptr);
    ++stats_.drawCalls;
    stats_.triangles += quads * 2;
    // Unbinding keeps a later index buffer binding from being recorded in this vertex array.
    glBindVertexArray(0);
}

// Builds one ground quad per suitable renderer for DrawBlobShadows. The data is cleared ahead of
// the early returns, so blobs from a previous camera are never drawn again.
void Renderer::CollectBlobShadows(Camera* camera, Light* light) {
    std::vector<float>& data = blobData_;
    data.clear();
    if (shadowMode != ShadowMode::Blob || !light) return;
    // Even a light at full shadow strength darkens by at most 0.75.
    const float strength = math::Clamp01(light->shadowStrength) * 0.75f;
    if (strength <= 0) return;
    // Only the horizontal part of the light's direction is kept, since blobs shift along the
    // ground and not into it.
    Vector3 toward = light->GetTransform()->Forward();
    toward.y = 0;
    toward = math::Normalized(toward);
    ForEachObjectOfType<MeshRenderer>([&](MeshRenderer* r) {
        if (!r->castShadows || !camera->Draws(*r)) return;
        const MeshFilter* filter = r->GetComponent<MeshFilter>();
        if (!filter || !filter->mesh || filter->mesh->vertices.empty()) return;
        // The first material alone decides for the whole renderer. An empty list falls back to the
        // default material, while an empty first slot gives null and no blob.
        const Material* m =
            r->sharedMaterials.empty() ? defaultMaterial_.get() : r->sharedMaterials[0].get();
        if (!m || m->IsTransparent() || m->shader == "Unlit") return;
        const Bounds b = r->WorldBounds();
        // Extents are half sizes, hence the doubling when this is compared with blobMaxSize.
        const float footprint = std::max(b.extents.x, b.extents.z);
        // Floors, walls and other large or flat pieces make no blob of their own.
        if (footprint <= 0 || footprint * 2 > blobMaxSize || b.extents.y < 0.1f * footprint) return;
        // Height of the box's underside above the ground. Below minus the half height, the box's
        // centre is under the ground; a box sunk less than that still gets a blob.
        const float height = b.Min().y - groundHeight;
        if (height < -b.extents.y) return;  // under the ground
        // Fades linearly to nothing at 3 units up: at strength 0.75, a height of 1.5 gives 0.375.
        // Sunken objects count as height 0 and keep full strength.
        const float alpha = strength * math::Clamp01(1 - std::max(height, 0.f) / 3);
        if (alpha <= 0.01f) return;
        // Slightly towards where the light falls, more for taller objects.
        const Vector3 c = Vector3{b.center.x, groundHeight + 0.01f, b.center.z} +
                          toward * std::min(b.extents.y + std::max(height, 0.f), 2.f) * 0.5f;
        // Corners are at plus or minus 0.5, so multiplying by 2 * half puts them half away from
        // the centre. A footprint of 0.5 gives half = 0.8, a quad 1.6 wide under an object 1 wide.
        const float half = footprint * 1.6f;
        for (const auto& k : kQuadCorners)
            data.insert(data.end(),
                        {c.x + k[0] * 2 * half, c.y, c.z + k[1] * 2 * half, k[0], k[1], alpha});
    });
}

// Drawn between the opaque items and the outlines, so it must blend over the finished ground and
// then put blending and depth writes back as they were.
void Renderer::DrawBlobShadows(Camera* camera) {
    const std::vector<float>& data = blobData_;
    const int quads = static_cast<int>(data.size() / (4 * kBlobFloats));
    if (quads == 0) return;
    StreamQuads(blobVao_, blobVbo_, blobIbo_, blobCapacity_, data, quads, {3, 2, 1});
    const glm::mat4 viewProj = camera->ProjectionMatrix() * camera->ViewMatrix();
    glUseProgram(blob_->id);
    glUniformMatrix4fv(blob_->viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    SetColor4(blob_->color, blobColor);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Blobs are tested against depth but leave none behind, so they cannot hide anything drawn
    // later.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Negative offsets pull the quads towards the viewer in depth. They lie only 0.01 above the
    // ground and could otherwise flicker against it at a distance.
    glPolygonOffset(-1.f, -4.f);
    glDrawElements(GL_TRIANGLES, quads * 6, GL_UNSIGNED_INT, nullptr);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
    ++stats_.drawCalls;
    // Each blob counts as one caster, as each drawn renderer does in RenderShadows.
    stats_.shadowCasters += quads;
}

}  // namespace engine
