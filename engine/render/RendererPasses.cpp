// The passes of a camera: the shadow map, then the opaque queue grouped into instanced draws, then
// the transparent queue back to front.

#include "engine/render/RendererGl.h"

#include <algorithm>
#include <cmath>
#include <limits>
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

namespace {

// Where a big surface comes in the opaque queue: what the middle of the view meets first goes
// first (a level's floor before the ground plane beneath it), by the distance at which the
// view's axis enters its box; the boxes the axis misses come after, nearest first.
float BackdropOrder(const Vector3& eye, const Vector3& forward, const Vector3& centre,
                    const Vector3& reach) {
    // Starting at 0 ignores what lies behind the eye, and gives 0 for a box that contains it.
    float enter = 0, leave = std::numeric_limits<float>::max();
    bool hit = true;
    for (int i = 0; i < 3 && hit; ++i) {
        const float lo = centre[i] - reach[i] - eye[i], hi = centre[i] + reach[i] - eye[i];
        if (std::abs(forward[i]) < 1e-6f) {
            hit = lo <= 0 && hi >= 0;  // parallel to these faces: inside them or beside
            continue;
        }
        // Distances along the view to the two faces of this axis. With lo = 2, hi = 6 and forward
        // = 0.5 the axis is between them from 4 to 12; the box is hit if the three such intervals
        // overlap.
        const float t0 = lo / forward[i], t1 = hi / forward[i];
        enter = std::max(enter, std::min(t0, t1));
        leave = std::min(leave, std::max(t0, t1));
        hit = enter <= leave;
    }
    if (hit) return enter;
    constexpr float kMissed = 1e6f;
    // The length is the distance from the eye to the nearest point of the box, since an axis on
    // which the eye is within the box adds 0. The large base sorts misses behind the hits.
    return kMissed + glm::length(glm::max(glm::abs(eye - centre) - reach, Vector3(0)));
}

}  // namespace

void Renderer::CollectDraws(Camera* camera, int height, std::vector<DrawItem>& opaque,
                            std::vector<DrawItem>& transparent) {
    const Vector3 eye = camera->GetTransform()->Position();
    const Vector3 forward = camera->GetTransform()->Forward();
    const glm::mat4 viewProj = camera->ProjectionMatrix() * camera->ViewMatrix();
    const Frustum frustum(viewProj);
    // Pixels across per world unit at clip depth w = 1 (perspective divides by w, ortho has 1).
    const float pixelsPerUnit = camera->ProjectionMatrix()[1][1] * static_cast<float>(height) / 2;
    ForEachObjectOfType<MeshRenderer>([&](MeshRenderer* r) {
        if (!camera->Draws(*r)) return;
        MeshFilter* filter = r->GetComponent<MeshFilter>();
        if (!filter || !filter->mesh) return;
        GpuMesh* g = Upload(*filter->mesh);
        if (!g) return;
        const glm::mat4 model = r->GetTransform()->LocalToWorldMatrix();
        const Vector3 centre = Vector3(model * glm::vec4(g->center, 1));
        // The world box around the rotated local box.
        const glm::mat3 axes(model);
        const Vector3 reach = glm::abs(axes[0]) * g->extents.x + glm::abs(axes[1]) * g->extents.y +
                              glm::abs(axes[2]) * g->extents.z;
        if (!frustum.Overlaps(centre, reach)) return;
        Mesh* source = filter->mesh.get();
        if (source->lod && source->lod->SubMeshCount() == source->SubMeshCount()) {
            const float w = (viewProj * glm::vec4(centre, 1)).w;
            const float size = 2 * std::max({reach.x, reach.y, reach.z});
            const float across = size * pixelsPerUnit / std::max(w, 1e-4f);
            if (across < source->lodPixels)
                if (GpuMesh* coarse = Upload(*source->lod)) g = coarse, source = source->lod.get();
        }
        const bool backdrop = glm::length(reach) > kBackdropReach;
        const float depth = glm::dot(centre - eye, forward);
        for (int s = 0; s < static_cast<int>(g->subMeshes.size()); ++s) {
            if (g->subMeshes[s].count == 0) continue;
            const Material* m = nullptr;
            if (r->sharedMaterials.empty())
                m = defaultMaterial_.get();
            else if (s < static_cast<int>(r->sharedMaterials.size()))
                m = r->sharedMaterials[s] ? r->sharedMaterials[s].get() : defaultMaterial_.get();
            else
                continue;  // no material for this sub-mesh
            const int textured = m->mainTexture() ? 1 : 0;
            // A rim varies across a face with the direction to the eye.
            const int faceted =
                g->faceted && m->GetColor("_OutColor", Color::Clear()).a <= 0 ? 4 : 0;
            Program* p = nullptr;
            if (m->shader == "Unlit") {
                p = UnlitVariant(textured);
            } else {
                p = LitVariant(textured | (shadowsOn_ && r->receiveShadows ? 2 : 0) | faceted);
                if (m->shader != "Lit" && !badMeshes_.count(~m->InstanceId())) {
                    badMeshes_[~m->InstanceId()] = true;  // report each material once
                    Log::Error("Material '" + m->GetName() + "': shader: unknown shader '" +
                               m->shader + "', drawn as Lit");
                }
            }
            if (!p) continue;
            if (m->IsTransparent())
                transparent.push_back({g, s, m, p, model, depth, backdrop, source});
            else
                opaque.push_back({g, s, m, p, model,
                                  backdrop ? BackdropOrder(eye, forward, centre, reach) : depth,
                                  backdrop, source});
        }
    });
    // Grouped so that objects sharing mesh and material become one instanced draw (measured
    // the bigger win on a software renderer), front to back within a group.
    // Big surfaces go last in their queue: the objects in front of them fill the depth buffer
    // first, so most of a floor's pixels are rejected before they are shaded (fill rate is
    // what a software renderer runs short of). Among big surfaces the nearest goes first: a
    // level's floor hides most of the ground plane beneath it.
    std::sort(opaque.begin(), opaque.end(), [](const DrawItem& a, const DrawItem& b) {
        const int qa = a.material->RenderQueue(), qb = b.material->RenderQueue();
        if (qa != qb) return qa < qb;
        if (a.backdrop != b.backdrop) return b.backdrop;
        if (a.backdrop && a.distance != b.distance) return a.distance < b.distance;
        if (a.program != b.program) return a.program < b.program;
        if (a.material != b.material) return a.material < b.material;
        if (a.mesh != b.mesh) return a.mesh < b.mesh;
        if (a.subMesh != b.subMesh) return a.subMesh < b.subMesh;
        return a.distance < b.distance;
    });
    std::stable_sort(transparent.begin(), transparent.end(),
                     [](const DrawItem& a, const DrawItem& b) {
                         const int qa = a.material->RenderQueue(), qb = b.material->RenderQueue();
                         if (qa != qb) return qa < qb;
                         return a.distance > b.distance;
                     });
}

void Renderer::RenderShadows(Camera* camera, Light* light) {
    const Vector3 dir = math::Normalized(light->GetTransform()->Forward());
    // Centre the shadowed square where the camera looks at the ground.
    const Transform* ct = camera->GetTransform();
    Vector3 centre = ct->Position() + ct->Forward() * shadowDistance;
    if (ct->Forward().y < -1e-3f) {
        const float t = -ct->Position().y / ct->Forward().y;
        if (t > 0 && t < 10 * shadowDistance) centre = ct->Position() + ct->Forward() * t;
    }
    const Vector3 up = std::abs(dir.y) > 0.99f ? Vector3{0, 0, 1} : Vector3{0, 1, 0};
    const glm::mat4 view = glm::lookAtLH(Vector3{0, 0, 0}, dir, up);
    // Whole texels of movement only, so shadow edges do not crawl as the camera follows.
    Vector3 c = Vector3(view * glm::vec4(centre, 1));
    const float d = shadowDistance;
    const float texel = 2 * d / shadowTexSize_;
    c.x = std::floor(c.x / texel) * texel;
    c.y = std::floor(c.y / texel) * texel;
    const glm::mat4 proj =
        glm::orthoLH_NO(c.x - d, c.x + d, c.y - d, c.y + d, c.z - 3 * d, c.z + 3 * d);
    const glm::mat4 lightViewProj = proj * view;
    const glm::mat4 bias =
        glm::translate(glm::mat4(1), Vector3(0.5f)) * glm::scale(glm::mat4(1), Vector3(0.5f));
    shadowMatrix_ = bias * lightViewProj;

    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, shadowTexSize_, shadowTexSize_);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    glDisable(GL_STENCIL_TEST);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(2.f, 4.f);
    glDisable(GL_CULL_FACE);
    glUseProgram(depth_->id);
    glUniformMatrix4fv(depth_->viewProj, 1, GL_FALSE, glm::value_ptr(lightViewProj));
    ForEachObjectOfType<MeshRenderer>([&](MeshRenderer* r) {
        if (!r->castShadows || !r->IsActiveAndEnabled()) return;
        MeshFilter* filter = r->GetComponent<MeshFilter>();
        if (!filter || !filter->mesh) return;
        GpuMesh* g = Upload(*filter->mesh);
        if (!g) return;
        const glm::mat4 model = r->GetTransform()->LocalToWorldMatrix();
        glUniformMatrix4fv(depth_->model, 1, GL_FALSE, glm::value_ptr(model));
        g->BindWithoutInstances();
        bool drew = false;
        for (int s = 0; s < static_cast<int>(g->subMeshes.size()); ++s) {
            const Material* m =
                r->sharedMaterials.empty() ? defaultMaterial_.get()
                : s < static_cast<int>(r->sharedMaterials.size()) && r->sharedMaterials[s]
                    ? r->sharedMaterials[s].get()
                    : nullptr;
            if (!m || m->IsTransparent() || m->shader == "Unlit") continue;
            glDrawElements(GL_TRIANGLES, g->subMeshes[s].count, GL_UNSIGNED_INT,
                           reinterpret_cast<void*>(g->subMeshes[s].offset));
            ++stats_.drawCalls;
            drew = true;
        }
        stats_.shadowCasters += drew;
    });
    glDisable(GL_POLYGON_OFFSET_FILL);
    shadowsOn_ = true;
}

// The program must already be current, because the uniform calls write to the one in use;
// DrawItems takes care of that.
void Renderer::ApplyMaterial(Program& p, const Material* m) {
    SetColor4(p.color, m->GetColor("_Color", Color::White()));
    Texture* tex = m->mainTexture().get();
    GLuint handle = tex ? tex->Handle() : 0;
    // Texture::Handle gives 0 for an empty or undecodable image. White then leaves the material's
    // colour unchanged when the shader multiplies by it.
    if (!handle) handle = white_->Handle();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, handle);
    if (p.lit) {
        const Color e =
            m->IsKeywordEnabled("_EMISSION") ? m->GetColor("_EmissionColor") : Color::Black();
        // Without the _EMISSION keyword black is sent and not skipped, since the program would
        // otherwise keep the glow of the previous material.
        SetColor3(p.emission, e);
        SetColor4(p.rim, m->GetColor("_OutColor", Color::Clear()));
    }
}

void Renderer::RenderCamera(Camera* camera, Light* light, int width, int height, GLuint fbo) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, width, height);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    std::vector<DrawItem> opaque, transparent;
    CollectDraws(camera, height, opaque, transparent);
    CollectBlobShadows(camera, shadowLight_);
    CollectParticles(camera);

    FrameLight sun;
    float strength = 0;
    if (light) {
        sun.direction = -math::Normalized(light->GetTransform()->Forward());
        sun.color = light->color * light->intensity;
        if (light->shadows != Light::LightShadows::None)
            strength = math::Clamp01(light->shadowStrength);
    }
    const Vector3 lightDir = sun.direction;
    const Color lightColor = sun.color;

    // The ground that fills the view is painted by the clear instead of pixel by pixel.
    Color bg = camera->backgroundColor;
    if (const DrawItem* ground = ClearBackdrop(camera, sun, opaque, transparent, bg))
        opaque.erase(opaque.begin() + (ground - opaque.data()));
    GLbitfield clear = GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
    if (camera->clearFlags == Camera::ClearFlags::SolidColor) {
        glClearColor(bg.r, bg.g, bg.b, 1);
        clear |= GL_COLOR_BUFFER_BIT;
    }
    if (camera->clearFlags != Camera::ClearFlags::Nothing) glClear(clear);

    const glm::mat4 viewProj = camera->ProjectionMatrix() * camera->ViewMatrix();
    const Vector3 eye = camera->GetTransform()->Position();
    Program* programs[] = {lit_[0].get(),   lit_[1].get(),  lit_[2].get(), lit_[3].get(),
                           lit_[4].get(),   lit_[5].get(),  lit_[6].get(), lit_[7].get(),
                           unlit_[0].get(), unlit_[1].get()};
    const float texel = shadowTexSize_ > 0 ? 1.f / shadowTexSize_ : 0.f;
    for (Program* p : programs) {
        if (!p) continue;  // a shadow variant not made yet
        glUseProgram(p->id);
        glUniformMatrix4fv(p->viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
        glUniformMatrix4fv(p->shadowMat, 1, GL_FALSE, glm::value_ptr(shadowMatrix_));
        glUniform3f(p->lightDir, lightDir.x, lightDir.y, lightDir.z);
        SetColor3(p->lightColor, lightColor);
        SetColor3(p->sky, ambientSky);
        SetColor3(p->ground, ambientGround);
        glUniform3f(p->eye, eye.x, eye.y, eye.z);
        glUniform1f(p->shadowStrength, shadowsOn_ ? strength : 0.f);
        glUniform2f(p->shadowTexel, texel, texel);
    }
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowTex_);
    glActiveTexture(GL_TEXTURE0);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_BLEND);
    DrawItems(opaque);
    DrawBlobShadows(camera);
    DrawOutlines(camera, width, height);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    DrawItems(transparent);
    DrawParticles(camera);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

void Renderer::DrawItems(const std::vector<DrawItem>& items) {
    if (items.empty()) return;
    // Runs of items with the same program, material, mesh and sub-mesh become one instanced
    // draw; their matrices go into one buffer for the whole list.
    constexpr int kFloats = 16 + 9;
    instanceData_.resize(items.size() * kFloats);
    for (size_t i = 0; i < items.size(); ++i) {
        float* out = &instanceData_[i * kFloats];
        const glm::mat4& m = items[i].model;
        const glm::mat3 n = glm::transpose(glm::inverse(glm::mat3(m)));
        std::copy(glm::value_ptr(m), glm::value_ptr(m) + 16, out);
        std::copy(glm::value_ptr(n), glm::value_ptr(n) + 9, out + 16);
    }
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    glBufferData(GL_ARRAY_BUFFER, instanceData_.size() * sizeof(float), instanceData_.data(),
                 GL_STREAM_DRAW);

    Program* program = nullptr;
    const Material* material = nullptr;
    for (size_t first = 0; first < items.size();) {
        const DrawItem& d = items[first];
        size_t last = first + 1;
        while (last < items.size() && items[last].program == d.program &&
               items[last].material == d.material && items[last].mesh == d.mesh &&
               items[last].subMesh == d.subMesh)
            ++last;
        if (d.program != program) {
            program = d.program;
            glUseProgram(program->id);
            material = nullptr;
            if (program->doubleSided)
                glDisable(GL_CULL_FACE);
            else
                glEnable(GL_CULL_FACE);
        }
        if (d.material != material) {
            material = d.material;
            ApplyMaterial(*program, material);
        }
        glBindVertexArray(d.mesh->vao);
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
        const GLsizei stride = kFloats * sizeof(float);
        // The arrays' switches and divisors are kept by the mesh's vertex array; only where
        // this run's matrices start changes from draw to draw.
        const bool switchOn = !d.mesh->instanceArrays;
        for (GLuint c = 0; c < kInstanceLocations; ++c) {
            const GLuint loc = kFirstInstanceLocation + c;
            const size_t offset = first * kFloats * sizeof(float) +
                                  (c < 4 ? c * 4 : 16 + (c - 4) * 3) * sizeof(float);
            if (switchOn) {
                glEnableVertexAttribArray(loc);
                glVertexAttribDivisor(loc, 1);
            }
            glVertexAttribPointer(loc, c < 4 ? 4 : 3, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<void*>(offset));
        }
        d.mesh->instanceArrays = true;
        const auto& range = d.mesh->subMeshes[d.subMesh];
        const GLsizei count = static_cast<GLsizei>(last - first);
        glDrawElementsInstanced(GL_TRIANGLES, range.count, GL_UNSIGNED_INT,
                                reinterpret_cast<void*>(range.offset), count);
        ++stats_.drawCalls;
        stats_.triangles += range.count / 3 * count;
        first = last;
    }
}

}  // namespace engine
