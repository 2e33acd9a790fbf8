#include "engine/render/Renderer.h"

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

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace engine {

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
    bool valid = false;
    void Release() {
        if (vao) glDeleteVertexArrays(1, &vao);
        if (vbo) glDeleteBuffers(1, &vbo);
        if (ibo) glDeleteBuffers(1, &ibo);
        vao = vbo = ibo = 0;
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

namespace {
// Half-diagonal (world units) above which an opaque mesh counts as a backdrop.
constexpr float kBackdropReach = 6.f;

// Two triangles per quad of four vertices, for `quads` quads, into the bound vertex array.
void UploadQuadIndices(GLuint ibo, int quads) {
    std::vector<std::uint32_t> idx;
    idx.reserve(static_cast<size_t>(quads) * 6);
    for (std::uint32_t q = 0; q < static_cast<std::uint32_t>(quads); ++q)
        idx.insert(idx.end(), {q * 4, q * 4 + 2, q * 4 + 1, q * 4, q * 4 + 3, q * 4 + 2});
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, idx.size() * sizeof(std::uint32_t), idx.data(),
                 GL_STATIC_DRAW);
}
}  // namespace

struct Renderer::DrawItem {
    GpuMesh* mesh;
    int subMesh;
    const Material* material;
    Program* program;
    glm::mat4 model;
    float distance;
    bool backdrop;  // floors and other big surfaces: drawn after what stands on them
};

namespace {
GLuint Compile(GLenum kind, const std::string& source, const std::string& name) {
    GLuint s = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        std::string line = log;
        std::replace(line.begin(), line.end(), '\n', ' ');
        Log::Error("Renderer: shader " + name + " does not compile: " + line);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

std::unique_ptr<Renderer::Program> Link(const char* prefix, const char* vs, const char* fs,
                                        const std::string& name, int variant = 0) {
    std::string head = prefix;
    if (variant & 1) head += "#define MAIN_TEXTURE\n";
    if (variant & 2) head += "#define RECEIVE_SHADOWS\n";
    GLuint v = Compile(GL_VERTEX_SHADER, head + vs, name);
    GLuint f = Compile(GL_FRAGMENT_SHADER, head + fs, name);
    if (!v || !f) return nullptr;
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        Log::Error("Renderer: shader " + name + " does not link: " + log);
        glDeleteProgram(p);
        return nullptr;
    }
    auto prog = std::make_unique<Renderer::Program>();
    prog->id = p;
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

void SetColor3(GLint loc, const Color& c, float k = 1) {
    glUniform3f(loc, c.r * k, c.g * k, c.b * k);
}
void SetColor4(GLint loc, const Color& c) {
    glUniform4f(loc, c.r, c.g, c.b, c.a);
}

// The six planes of a view-projection, pointing inwards.
struct Frustum {
    glm::vec4 planes[6];
    explicit Frustum(const glm::mat4& m) {
        const glm::mat4 t = glm::transpose(m);
        planes[0] = t[3] + t[0];
        planes[1] = t[3] - t[0];
        planes[2] = t[3] + t[1];
        planes[3] = t[3] - t[1];
        planes[4] = t[3] + t[2];
        planes[5] = t[3] - t[2];
    }
    bool Overlaps(const Vector3& centre, const Vector3& extents) const {
        for (const glm::vec4& p : planes) {
            const Vector3 n(p);
            if (glm::dot(n, centre) + p.w < -glm::dot(glm::abs(n), extents)) return false;
        }
        return true;
    }
};

bool Visible(const Component* c, int cullingMask) {
    return c->IsActiveAndEnabled() && (cullingMask & (1 << c->GetSceneObject()->Layer()));
}
}  // namespace

Renderer::Renderer(Runtime& runtime) : Subsystem(runtime) {}

Renderer::~Renderer() {
    CloseWindow();
}

bool Renderer::OpenWindow(const WindowOptions& options) {
    CloseWindow();
    std::string error;
    window_ = Window::Open(options, &error);
    if (!window_) {
        Log::Error(error);
        return false;
    }
    if (!InitGl()) {
        CloseWindow();
        return false;
    }
    return true;
}

void Renderer::CloseWindow() {
    if (!window_) return;
    window_->MakeCurrent();
    ReleaseGl();
    window_.reset();
}

bool Renderer::InitGl() {
    const char* prefix = window_->ShaderPrefix();
    for (int v = 0; v < 4; ++v) {
        lit_[v] = Link(prefix, shaders::kLitVertex, shaders::kLitFragment, "Lit", v);
        if (!lit_[v]) return false;
        lit_[v]->lit = true;
    }
    for (int v = 0; v < 2; ++v) {
        unlit_[v] = Link(prefix, shaders::kLitVertex, shaders::kUnlitFragment, "Unlit", v);
        if (!unlit_[v]) return false;
        unlit_[v]->doubleSided = true;
    }
    outline_ = Link(prefix, shaders::kOutlineVertex, shaders::kOutlineFragment, "Outline");
    depth_ = Link(prefix, shaders::kDepthVertex, shaders::kDepthFragment, "Depth");
    particle_ = Link(prefix, shaders::kParticleVertex, shaders::kParticleFragment, "Particle");
    blob_ = Link(prefix, shaders::kBlobVertex, shaders::kBlobFragment, "Blob");
    if (!outline_ || !depth_ || !particle_ || !blob_) return false;

    white_ = Texture::FromPixels(1, 1, {255, 255, 255, 255});
    defaultMaterial_ = Material::Create("Lit");
    defaultMaterial_->SetName("Default");
    defaultMaterial_->SetColor("_Color", {0.8f, 0.8f, 0.8f, 1});

    shadowTexSize_ = std::clamp(shadowMapSize, 64, 4096);
    glGenTextures(1, &shadowTex_);
    glBindTexture(GL_TEXTURE_2D, shadowTex_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowTexSize_, shadowTexSize_, 0,
                 GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        Log::Error("Renderer: shadow map framebuffer is incomplete; shadows are off");
        glDeleteFramebuffers(1, &shadowFbo_);
        shadowFbo_ = 0;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    glGenBuffers(1, &instanceVbo_);
    glGenVertexArrays(1, &blobVao_);
    glGenBuffers(1, &blobVbo_);
    glGenBuffers(1, &blobIbo_);
    glGenVertexArrays(1, &particleVao_);
    glGenBuffers(1, &particleVbo_);
    glGenBuffers(1, &particleIbo_);
    glReady_ = true;
    return true;
}

void Renderer::ReleaseGl() {
    for (auto& [id, m] : meshes_) m->Release();
    meshes_.clear();
    for (auto* p : {&lit_[0], &lit_[1], &lit_[2], &lit_[3], &unlit_[0], &unlit_[1], &outline_,
                    &depth_, &particle_, &blob_}) {
        if (*p) glDeleteProgram((*p)->id);
        p->reset();
    }
    if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
    if (shadowTex_) glDeleteTextures(1, &shadowTex_);
    shadowFbo_ = shadowTex_ = 0;
    if (particleVao_) glDeleteVertexArrays(1, &particleVao_);
    if (particleVbo_) glDeleteBuffers(1, &particleVbo_);
    if (particleIbo_) glDeleteBuffers(1, &particleIbo_);
    particleVao_ = particleVbo_ = particleIbo_ = 0;
    particleCapacity_ = 0;
    if (instanceVbo_) glDeleteBuffers(1, &instanceVbo_);
    instanceVbo_ = 0;
    if (blobVao_) glDeleteVertexArrays(1, &blobVao_);
    if (blobVbo_) glDeleteBuffers(1, &blobVbo_);
    if (blobIbo_) glDeleteBuffers(1, &blobIbo_);
    blobVao_ = blobVbo_ = blobIbo_ = 0;
    blobCapacity_ = 0;
    if (white_) white_->ReleaseGpu();
    white_.reset();
    glReady_ = false;
}

int Renderer::AddOverlay(int order, std::function<void(int, int)> draw) {
    const int token = nextOverlay_++;
    Overlay o{token, order, std::move(draw)};
    auto pos = std::upper_bound(overlays_.begin(), overlays_.end(), order,
                                [](int ord, const Overlay& other) { return ord < other.order; });
    overlays_.insert(pos, std::move(o));
    return token;
}

void Renderer::RemoveOverlay(int token) {
    std::erase_if(overlays_, [token](const Overlay& o) { return o.token == token; });
}

void Renderer::RequestScreenshot(std::string path, int frame, std::function<void(bool)> done) {
    screenshots_.push_back({std::move(path), frame, std::move(done)});
}

// --- meshes --------------------------------------------------------------------------------

Renderer::GpuMesh* Renderer::Upload(Mesh& mesh) {
    auto& slot = meshes_[mesh.InstanceId()];
    if (!slot) {
        slot = std::make_unique<GpuMesh>();
        slot->cell = mesh.Cell();
    }
    GpuMesh& g = *slot;
    if (g.version == mesh.Version()) return g.valid ? &g : nullptr;
    g.version = mesh.Version();
    g.valid = false;

    const size_t n = mesh.vertices.size();
    std::vector<std::uint32_t> indices;
    g.subMeshes.clear();
    for (int s = 0; s < mesh.SubMeshCount(); ++s) {
        const auto& tris = mesh.Triangles(s);
        for (std::uint32_t i : tris) {
            if (i < n) continue;
            if (!badMeshes_[mesh.InstanceId()])
                Log::Error("Mesh '" + mesh.GetName() + "': sub-mesh " + std::to_string(s) +
                           ": triangle index " + std::to_string(i) + " is past its " +
                           std::to_string(n) + " vertices; not drawn");
            badMeshes_[mesh.InstanceId()] = true;
            return nullptr;
        }
        const size_t count = tris.size() / 3 * 3;
        g.subMeshes.push_back(
            {indices.size() * sizeof(std::uint32_t), static_cast<GLsizei>(count)});
        indices.insert(indices.end(), tris.begin(), tris.begin() + count);
    }
    badMeshes_.erase(mesh.InstanceId());

    std::vector<float> data;
    data.reserve(n * 8);
    const bool hasNormals = mesh.normals.size() == n, hasUv = mesh.uv.size() == n;
    for (size_t i = 0; i < n; ++i) {
        const Vector3& p = mesh.vertices[i];
        const Vector3 nn = hasNormals ? mesh.normals[i] : Vector3{0, 1, 0};
        const Vector2 uv = hasUv ? mesh.uv[i] : Vector2{0, 0};
        data.insert(data.end(), {p.x, p.y, p.z, nn.x, nn.y, nn.z, uv.x, uv.y});
    }
    const Bounds bounds = mesh.GetBounds();
    g.center = bounds.center;
    g.extents = bounds.extents;
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        const GLsizei stride = 8 * sizeof(float);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(3 * sizeof(float)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(6 * sizeof(float)));
    } else {
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    }
    // Orphan and refill: a dynamic mesh is rewritten every frame.
    glBufferData(GL_ARRAY_BUFFER, data.size() * sizeof(float), data.data(), GL_DYNAMIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, indices.size() * sizeof(std::uint32_t), indices.data(),
                 GL_DYNAMIC_DRAW);
    glBindVertexArray(0);
    g.valid = true;
    return &g;
}

void Renderer::SweepMeshes() {
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        auto cell = it->second->cell.lock();
        if (!cell || !cell->object) {
            it->second->Release();
            badMeshes_.erase(it->first);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
}

// --- frame ---------------------------------------------------------------------------------

void Renderer::Render() {
    if (!window_) {
        // Nothing is drawn: requests for frames that have come cannot be met.
        if (!screenshots_.empty()) {
            std::vector<Screenshot> due;
            std::erase_if(screenshots_, [&](Screenshot& s) {
                if (s.frame > Time::FrameCount()) return false;
                due.push_back(std::move(s));
                return true;
            });
            for (auto& s : due) {
                Log::Error("Screenshot " + s.path + ": no window to draw frame " +
                           std::to_string(s.frame) + " (no display or GL context)");
                if (s.done) s.done(false);
            }
        }
        return;
    }
    window_->SetVSync(Time::VSyncCount());
    DrawFrame();
    if (window_->IsHidden())
        glFinish();
    else
        window_->Swap();
    Pace();
}

void Renderer::Pace() {
    const int fps = Time::TargetFrameRate();
    if (window_->IsHidden() || fps <= 0 || Time::VSyncCount() > 0) {
        lastPresent_ = SDL_GetPerformanceCounter();
        return;
    }
    const std::uint64_t freq = SDL_GetPerformanceFrequency();
    const std::uint64_t interval = freq / static_cast<std::uint64_t>(fps);
    const std::uint64_t due = lastPresent_ + interval;
    std::uint64_t now = SDL_GetPerformanceCounter();
    if (lastPresent_ != 0 && now < due) {
        const std::uint32_t ms = static_cast<std::uint32_t>((due - now) * 1000 / freq);
        if (ms > 1) SDL_Delay(ms - 1);
        while ((now = SDL_GetPerformanceCounter()) < due) {
        }
    }
    // A frame that ran late does not make the next ones hurry.
    lastPresent_ = (lastPresent_ != 0 && now < due + interval) ? due : now;
}

void Renderer::DrawFrame() {
    if (!window_ || !glReady_) return;
    stats_ = {};
    int width = 0, height = 0;
    window_->DrawableSize(width, height);
    const GLuint fbo = window_->TargetFramebuffer();
    if (width <= 0 || height <= 0) return;  // minimised

    std::vector<Camera*> cameras;
    for (Camera* c : FindObjectsOfType<Camera>())
        if (c->IsEnabled()) cameras.push_back(c);
    std::stable_sort(cameras.begin(), cameras.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    for (Camera* c : cameras) {
        c->pixelWidth = width;
        c->pixelHeight = height;
    }
    Light* light = nullptr;
    Light* shadowLight = nullptr;
    for (Light* l : FindObjectsOfType<Light>()) {
        if (!l->IsEnabled()) continue;
        if (!light) light = l;
        if (!shadowLight && l->shadows != Light::LightShadows::None) shadowLight = l;
    }

    glFrontFace(GL_CW);  // clockwise triangles face the viewer (left-handed world)
    glDisable(GL_SCISSOR_TEST);
    shadowsOn_ = false;
    if (!cameras.empty() && shadowLight && shadowFbo_ && shadowMode == ShadowMode::ShadowMap)
        RenderShadows(cameras.front(), shadowLight);
    shadowLight_ = shadowLight;

    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, width, height);
    if (cameras.empty()) {
        glDepthMask(GL_TRUE);
        glClearColor(0.1f, 0.1f, 0.12f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    for (Camera* c : cameras) RenderCamera(c, light, width, height, fbo);
    glBindVertexArray(0);
    RunOverlays(width, height, fbo);
    TakeScreenshots();
    if (++framesSinceSweep_ >= 30) {
        framesSinceSweep_ = 0;
        SweepMeshes();
    }
}

void Renderer::CollectDraws(Camera* camera, std::vector<DrawItem>& opaque,
                            std::vector<DrawItem>& transparent) {
    const Vector3 eye = camera->GetTransform()->Position();
    const Vector3 forward = camera->GetTransform()->Forward();
    const Frustum frustum(camera->ProjectionMatrix() * camera->ViewMatrix());
    for (MeshRenderer* r : FindObjectsOfType<MeshRenderer>()) {
        if (!Visible(r, camera->cullingMask)) continue;
        MeshFilter* filter = r->GetComponent<MeshFilter>();
        if (!filter || !filter->mesh) continue;
        GpuMesh* g = Upload(*filter->mesh);
        if (!g) continue;
        const glm::mat4 model = r->GetTransform()->LocalToWorldMatrix();
        const Vector3 centre = Vector3(model * glm::vec4(g->center, 1));
        // The world box around the rotated local box.
        const glm::mat3 axes(model);
        const Vector3 reach = glm::abs(axes[0]) * g->extents.x + glm::abs(axes[1]) * g->extents.y +
                              glm::abs(axes[2]) * g->extents.z;
        if (!frustum.Overlaps(centre, reach)) continue;
        const float distance = glm::dot(centre - eye, forward);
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
            Program* p = lit_[textured | (shadowsOn_ && r->receiveShadows ? 2 : 0)].get();
            if (m->shader == "Unlit") {
                p = unlit_[textured].get();
            } else if (m->shader != "Lit" && !badMeshes_.count(~m->InstanceId())) {
                badMeshes_[~m->InstanceId()] = true;  // report each material once
                Log::Error("Material '" + m->GetName() + "': shader: unknown shader '" + m->shader +
                           "', drawn as Lit");
            }
            DrawItem item{g, s, m, p, model, distance, glm::length(reach) > kBackdropReach};
            (m->IsTransparent() ? transparent : opaque).push_back(item);
        }
    }
    // Grouped so that objects sharing mesh and material become one instanced draw (measured
    // the bigger win on a software renderer), front to back within a group.
    // Big surfaces go last in their queue: the objects in front of them fill the depth buffer
    // first, so most of a floor's pixels are rejected before they are shaded (fill rate is
    // what a software renderer runs short of).
    std::sort(opaque.begin(), opaque.end(), [](const DrawItem& a, const DrawItem& b) {
        const int qa = a.material->RenderQueue(), qb = b.material->RenderQueue();
        if (qa != qb) return qa < qb;
        if (a.backdrop != b.backdrop) return b.backdrop;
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
    for (MeshRenderer* r : FindObjectsOfType<MeshRenderer>()) {
        if (!r->castShadows || !r->IsActiveAndEnabled()) continue;
        MeshFilter* filter = r->GetComponent<MeshFilter>();
        if (!filter || !filter->mesh) continue;
        GpuMesh* g = Upload(*filter->mesh);
        if (!g) continue;
        const glm::mat4 model = r->GetTransform()->LocalToWorldMatrix();
        glUniformMatrix4fv(depth_->model, 1, GL_FALSE, glm::value_ptr(model));
        glBindVertexArray(g->vao);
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
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    shadowsOn_ = true;
}

void Renderer::ApplyMaterial(Program& p, const Material* m) {
    SetColor4(p.color, m->GetColor("_Color", Color::White()));
    Texture* tex = m->mainTexture().get();
    GLuint handle = tex ? tex->Handle() : 0;
    if (!handle) handle = white_->Handle();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, handle);
    if (p.lit) {
        const Color e =
            m->IsKeywordEnabled("_EMISSION") ? m->GetColor("_EmissionColor") : Color::Black();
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
    GLbitfield clear = GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
    if (camera->clearFlags == Camera::ClearFlags::SolidColor) {
        const Color bg = camera->backgroundColor;
        glClearColor(bg.r, bg.g, bg.b, 1);
        clear |= GL_COLOR_BUFFER_BIT;
    }
    if (camera->clearFlags != Camera::ClearFlags::Nothing) glClear(clear);

    std::vector<DrawItem> opaque, transparent;
    CollectDraws(camera, opaque, transparent);

    const glm::mat4 viewProj = camera->ProjectionMatrix() * camera->ViewMatrix();
    const Vector3 eye = camera->GetTransform()->Position();
    Vector3 lightDir{0, 1, 0};
    Color lightColor = Color::Black();
    float strength = 0;
    if (light) {
        lightDir = -math::Normalized(light->GetTransform()->Forward());
        lightColor = light->color * light->intensity;
        if (light->shadows != Light::LightShadows::None)
            strength = math::Clamp01(light->shadowStrength);
    }
    for (Program* p : {lit_[0].get(), lit_[1].get(), lit_[2].get(), lit_[3].get(), unlit_[0].get(),
                       unlit_[1].get()}) {
        glUseProgram(p->id);
        glUniformMatrix4fv(p->viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
        glUniformMatrix4fv(p->shadowMat, 1, GL_FALSE, glm::value_ptr(shadowMatrix_));
        glUniform3f(p->lightDir, lightDir.x, lightDir.y, lightDir.z);
        SetColor3(p->lightColor, lightColor);
        SetColor3(p->sky, ambientSky);
        SetColor3(p->ground, ambientGround);
        glUniform3f(p->eye, eye.x, eye.y, eye.z);
        glUniform1f(p->shadowStrength, shadowsOn_ ? strength : 0.f);
        glUniform2f(p->shadowTexel, 1.f / shadowTexSize_, 1.f / shadowTexSize_);
    }
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowTex_);
    glActiveTexture(GL_TEXTURE0);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_BLEND);
    DrawItems(opaque);
    if (shadowMode == ShadowMode::Blob && shadowLight_) DrawBlobShadows(camera, shadowLight_);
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
        for (int c = 0; c < 7; ++c) {
            const GLuint loc = 3 + c;
            const size_t offset = first * kFloats * sizeof(float) +
                                  (c < 4 ? c * 4 : 16 + (c - 4) * 3) * sizeof(float);
            glEnableVertexAttribArray(loc);
            glVertexAttribPointer(loc, c < 4 ? 4 : 3, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<void*>(offset));
            glVertexAttribDivisor(loc, 1);
        }
        const auto& range = d.mesh->subMeshes[d.subMesh];
        const GLsizei count = static_cast<GLsizei>(last - first);
        glDrawElementsInstanced(GL_TRIANGLES, range.count, GL_UNSIGNED_INT,
                                reinterpret_cast<void*>(range.offset), count);
        // Other programs draw this mesh without instances: leave no instanced array behind.
        for (GLuint loc = 3; loc < 10; ++loc) glDisableVertexAttribArray(loc);
        ++stats_.drawCalls;
        stats_.triangles += range.count / 3 * count;
        first = last;
    }
}

void Renderer::DrawOutlines(Camera* camera, int width, int height) {
    std::vector<Outline*> outlines;
    for (Outline* o : FindObjectsOfType<Outline>())
        if (o->IsEnabled() && o->outlineWidth > 0) outlines.push_back(o);
    if (outlines.empty()) return;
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
        std::vector<Part> parts;
        for (const Ref<MeshRenderer>& ref : o->Renderers()) {
            MeshRenderer* r = ref.Get();
            if (!r || !Visible(r, camera->cullingMask)) continue;
            MeshFilter* filter = r->GetComponent<MeshFilter>();
            if (!filter || !filter->mesh) continue;
            if (GpuMesh* g = Upload(*filter->mesh))
                parts.push_back({g, r->GetTransform()->LocalToWorldMatrix()});
        }
        if (parts.empty()) continue;
        glStencilMask(0xFF);
        glClear(GL_STENCIL_BUFFER_BIT);
        auto drawParts = [&] {
            for (const Part& p : parts) {
                glUniformMatrix4fv(outline_->model, 1, GL_FALSE, glm::value_ptr(p.model));
                glUniform3f(outline_->center, p.mesh->center.x, p.mesh->center.y, p.mesh->center.z);
                glBindVertexArray(p.mesh->vao);
                for (const auto& range : p.mesh->subMeshes) {
                    glDrawElements(GL_TRIANGLES, range.count, GL_UNSIGNED_INT,
                                   reinterpret_cast<void*>(range.offset));
                    ++stats_.drawCalls;
                }
            }
        };
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glStencilFunc(GL_ALWAYS, 1, 0xFF);
        glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
        glUniform1f(outline_->width, 0);
        // The silhouette is marked whatever covers it: the object's own depth is already in the
        // buffer, and an equal depth computed by another shader may fail the test and leave
        // the object unmarked, so that the rim pass fills it whole.
        glDisable(GL_DEPTH_TEST);
        drawParts();
        glEnable(GL_DEPTH_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glStencilFunc(GL_NOTEQUAL, 1, 0xFF);
        glStencilMask(0);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        SetColor4(outline_->color, o->outlineColor);
        glUniform1f(outline_->width, o->outlineWidth);
        drawParts();
    }
    glStencilMask(0xFF);
    glDisable(GL_STENCIL_TEST);
    glDepthMask(GL_TRUE);
}

void Renderer::DrawParticles(Camera* camera) {
    std::vector<float> data;
    int quads = 0;
    for (ParticleSystem* ps : FindObjectsOfType<ParticleSystem>()) {
        if (!Visible(ps, camera->cullingMask)) continue;
        for (const auto& p : ps->Particles()) {
            const Vector3 c = ps->WorldPosition(p);
            static const float corners[4][2] = {
                {-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
            for (const auto& k : corners)
                data.insert(data.end(), {c.x, c.y, c.z, k[0], k[1], p.color.r, p.color.g, p.color.b,
                                         p.color.a, p.size});
            ++quads;
        }
    }
    if (quads == 0) return;
    glBindVertexArray(particleVao_);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
    glBufferData(GL_ARRAY_BUFFER, data.size() * sizeof(float), data.data(), GL_STREAM_DRAW);
    if (quads > particleCapacity_) {
        particleCapacity_ = std::max(quads, particleCapacity_ * 2);
        UploadQuadIndices(particleIbo_, particleCapacity_);
        const GLsizei stride = 10 * sizeof(float);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(3 * sizeof(float)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(5 * sizeof(float)));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(9 * sizeof(float)));
    }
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
    glBindVertexArray(0);
}

void Renderer::DrawBlobShadows(Camera* camera, Light* light) {
    const float strength = math::Clamp01(light->shadowStrength) * 0.75f;
    if (strength <= 0) return;
    Vector3 toward = light->GetTransform()->Forward();
    toward.y = 0;
    toward = math::Normalized(toward);
    std::vector<float> data;
    int quads = 0;
    for (MeshRenderer* r : FindObjectsOfType<MeshRenderer>()) {
        if (!r->castShadows || !Visible(r, camera->cullingMask)) continue;
        const MeshFilter* filter = r->GetComponent<MeshFilter>();
        if (!filter || !filter->mesh || filter->mesh->vertices.empty()) continue;
        const Material* m =
            r->sharedMaterials.empty() ? defaultMaterial_.get() : r->sharedMaterials[0].get();
        if (!m || m->IsTransparent() || m->shader == "Unlit") continue;
        const Bounds b = r->WorldBounds();
        const float footprint = std::max(b.extents.x, b.extents.z);
        // Floors, walls and other large or flat pieces make no blob of their own.
        if (footprint <= 0 || footprint * 2 > blobMaxSize || b.extents.y < 0.1f * footprint)
            continue;
        const float height = b.Min().y - groundHeight;
        if (height < -b.extents.y) continue;  // under the ground
        const float alpha = strength * math::Clamp01(1 - std::max(height, 0.f) / 3);
        if (alpha <= 0.01f) continue;
        // Slightly towards where the light falls, more for taller objects.
        const Vector3 c = Vector3{b.center.x, groundHeight + 0.01f, b.center.z} +
                          toward * std::min(b.extents.y + std::max(height, 0.f), 2.f) * 0.5f;
        const float half = footprint * 1.6f;
        static const float corners[4][2] = {
            {-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
        for (const auto& k : corners)
            data.insert(data.end(),
                        {c.x + k[0] * 2 * half, c.y, c.z + k[1] * 2 * half, k[0], k[1], alpha});
        ++quads;
    }
    if (quads == 0) return;
    glBindVertexArray(blobVao_);
    glBindBuffer(GL_ARRAY_BUFFER, blobVbo_);
    glBufferData(GL_ARRAY_BUFFER, data.size() * sizeof(float), data.data(), GL_STREAM_DRAW);
    if (quads > blobCapacity_) {
        blobCapacity_ = std::max(quads, blobCapacity_ * 2);
        UploadQuadIndices(blobIbo_, blobCapacity_);
        const GLsizei stride = 6 * sizeof(float);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(3 * sizeof(float)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(5 * sizeof(float)));
    }
    const glm::mat4 viewProj = camera->ProjectionMatrix() * camera->ViewMatrix();
    glUseProgram(blob_->id);
    glUniformMatrix4fv(blob_->viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    SetColor4(blob_->color, blobColor);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1.f, -4.f);
    glDrawElements(GL_TRIANGLES, quads * 6, GL_UNSIGNED_INT, nullptr);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
    ++stats_.drawCalls;
    stats_.shadowCasters += quads;
}

void Renderer::RunOverlays(int width, int height, GLuint fbo) {
    if (overlays_.empty()) return;
    // A copy: an overlay may add or remove overlays while it draws.
    const std::vector<Overlay> list = overlays_;
    for (const Overlay& o : list) {
        if (std::none_of(overlays_.begin(), overlays_.end(),
                         [&](const Overlay& x) { return x.token == o.token; }))
            continue;
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glViewport(0, 0, width, height);
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        glDisable(GL_STENCIL_TEST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        o.draw(width, height);
    }
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
}

std::vector<std::uint8_t> Renderer::ReadPixels(int& width, int& height) {
    width = height = 0;
    if (!window_ || !glReady_) return {};
    window_->DrawableSize(width, height);
    const GLuint fbo = window_->TargetFramebuffer();
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    if (fbo == 0) glReadBuffer(GL_BACK);
    std::vector<std::uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // GL's rows run bottom-up; images run top-down.
    const size_t row = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height / 2; ++y)
        std::swap_ranges(pixels.begin() + y * row, pixels.begin() + (y + 1) * row,
                         pixels.begin() + (height - 1 - y) * row);
    for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
    return pixels;
}

void Renderer::TakeScreenshots() {
    if (screenshots_.empty()) return;
    std::vector<Screenshot> due;
    std::erase_if(screenshots_, [&](Screenshot& s) {
        if (s.frame > Time::FrameCount()) return false;
        due.push_back(std::move(s));
        return true;
    });
    if (due.empty()) return;
    int w = 0, h = 0;
    std::vector<std::uint8_t> pixels = ReadPixels(w, h);
    for (Screenshot& s : due) {
        const bool ok =
            !pixels.empty() && stbi_write_png(s.path.c_str(), w, h, 4, pixels.data(), w * 4) != 0;
        if (!ok) Log::Error("Screenshot " + s.path + ": cannot write the file");
        if (s.done) s.done(ok);
    }
}

}  // namespace engine
