/*
 * Draws small scenes in a real window and judges the result by its pixels and by the renderer's
 * frame counters. The fixture starts a runtime and opens a 540 x 960 window, or skips the test
 * when that fails. A test then builds its scene, steps the runtime to draw it, and reads the
 * pixels back, either from a screenshot file or with ReadPixels. World points are projected
 * through the scene's camera to find the pixel to look at, so a step must come between a change
 * and the read that checks it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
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
#include "engine/render/Primitives.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

using namespace engine;

namespace {

// Wider than the bytes they come from, so that sums and differences of channels neither wrap nor
// clip.
struct Rgb {
    int r, g, b;
};

// Pixel (x, y) counted from the top-left, as in the PNG.
Rgb At(const std::vector<std::uint8_t>& px, int width, int x, int y) {
    // Four bytes a pixel, alpha left out of the result. In a 540-wide image (5, 5) starts at byte
    // (5 * 540 + 5) * 4 = 10820. There is no range check: the caller keeps x and y inside the
    // image.
    const size_t i = (static_cast<size_t>(y) * width + x) * 4;
    return {px[i], px[i + 1], px[i + 2]};
}

// Sum of the channel distances, from 0 for equal colours to 765 for black against white. The
// thresholds in the tests are on this scale.
int Diff(Rgb a, Rgb b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

// The material goes in as a shared one, not copied, so a test that keeps its pointer can change it
// later and see the change in the next frame.
MeshRenderer* AddObject(const std::string& name, std::shared_ptr<Mesh> mesh,
                        std::shared_ptr<Material> m, Vector3 position, Vector3 scale = {1, 1, 1}) {
    SceneObject* o = SceneObject::Create(name);
    o->GetTransform()->SetPosition(position);
    o->GetTransform()->SetLocalScale(scale);
    o->AddComponent<MeshFilter>()->mesh = std::move(mesh);
    auto* r = o->AddComponent<MeshRenderer>();
    r->sharedMaterials = {std::move(m)};
    return r;
}

std::shared_ptr<Material> Lit(Color c) {
    auto m = Material::Create("Lit");
    m->SetColor("_Color", c);
    return m;
}

// A camera up and behind the origin looking down at it, and a warm sun from the upper left.
Camera* AddCameraAndSun() {
    SceneObject* cam = SceneObject::Create("Camera");
    // From here the origin lies 45 degrees down, and the camera looks 42 degrees down, so the
    // origin falls a little below the middle of the picture. The pixel checks rely on this view.
    cam->GetTransform()->SetPosition({0, 7, -7});
    cam->GetTransform()->SetEulerAngles({42, 0, 0});
    auto* camera = cam->AddComponent<Camera>();
    camera->backgroundColor = {0.62f, 0.78f, 0.92f, 1};
    SceneObject* sun = SceneObject::Create("Sun");
    sun->GetTransform()->SetEulerAngles({50, 30, 0});
    sun->AddComponent<Light>()->color = {1, 0.95f, 0.85f, 1};
    return camera;
}

class RendererDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        // A new runtime for each test, so no objects or overlays carry over. The runtime owns the
        // renderer; renderer_ merely points into it and is dangling once rt_ is reset.
        rt_ = std::make_unique<Runtime>();
        renderer_ = &rt_->Get<Renderer>();
        if (!renderer_->OpenWindow({540, 960, true, "Tiptoe test"})) GTEST_SKIP() << "no display";
    }
    std::unique_ptr<Runtime> rt_;
    Renderer* renderer_ = nullptr;
};

TEST_F(RendererDisplay, ScreenshotShowsLitBoxConeAndOutline) {
    Camera* camera = AddCameraAndSun();
    AddObject("Floor", primitives::Plane(), Lit({0.93f, 0.8f, 0.62f, 1}), {0, 0, 0}, {2, 1, 2});
    AddObject("Box", primitives::Box(), Lit({0.85f, 0.35f, 0.3f, 1}), {-1.5f, 0.5f, 0});
    MeshRenderer* crate =
        AddObject("Crate", primitives::Box(), Lit({0.35f, 0.55f, 0.85f, 1}), {1.6f, 0.5f, 1});
    crate->GetSceneObject()->AddComponent<Outline>()->outlineColor = {1, 1, 1, 1};

    // A view cone like a guard's: a fan mesh rebuilt in code, drawn translucent.
    auto cone = std::make_shared<Mesh>();
    std::vector<Vector3> v{{0, 0, 0}};
    std::vector<std::uint32_t> tris;
    const int steps = 30;
    // The apex and 31 rim points make 32 vertices. Ray i = 0 is at -45 degrees, i = 15 at 0 and i
    // = 30 at 45; the last of the 30 triangles uses vertices 0, 30 and 31.
    for (int i = 0; i <= steps; ++i) v.push_back(math::DirFromAngle(-45 + 90.f * i / steps) * 3.f);
    for (int i = 0; i < steps; ++i)
        tris.insert(tris.end(), {0u, std::uint32_t(i + 1), std::uint32_t(i + 2)});
    cone->SetVertices(v);
    cone->SetTriangles(tris);
    cone->RecalculateNormals();
    auto coneMat = Material::Create("Unlit");
    coneMat->SetColor("_Color", {1, 0.9f, 0.3f, 0.45f});
    coneMat->transparent = true;
    // Raised 0.02 above the floor: in the same plane the two surfaces would compete in the depth
    // test.
    MeshRenderer* coneR = AddObject("Cone", cone, coneMat, {0.5f, 0.02f, -2.5f});
    coneR->castShadows = false;

    const std::string path =
        (std::filesystem::temp_directory_path() / "tiptoe_render_scene.png").string();
    // A picture left by an earlier run would satisfy the exists() check below.
    std::filesystem::remove(path);
    bool reported = false, ok = false;
    // The callback writes to locals of this test, so it has to run before the test ends; the three
    // steps below are all the frames it gets.
    renderer_->RequestScreenshot(path, 3, [&](bool success) {
        reported = true;
        ok = success;
    });
    for (int i = 0; i < 3; ++i) rt_->Step(1 / 60.f);
    ASSERT_TRUE(reported);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(std::filesystem::exists(path));

    std::shared_ptr<Texture> shot = Texture::LoadPng(path);
    ASSERT_EQ(shot->Width(), 540);
    ASSERT_EQ(shot->Height(), 960);
    const auto& px = shot->Pixels();
    auto screen = [&](Vector3 world) {
        Vector3 s = camera->WorldToScreenPoint(world);
        // Screen points count y from the bottom and At from the top, so the row is flipped: s.y =
        // 480 becomes row 960 - 1 - 480 = 479.
        return At(px, 540, int(s.x), 960 - 1 - int(s.y));
    };
    // The floor ends at z = 10 (5 times the scale of 2), so the top rows look past it at the
    // background.
    const Rgb sky = At(px, 540, 270, 5);
    const Rgb floor = screen({0, 0, 3.5f});
    // On the box's top face: its centre is at y = 0.5 and its half height is 0.5.
    const Rgb box = screen({-1.5f, 1.0f, -0.3f});
    const Rgb coneOnFloor = screen({0.5f, 0, -1});
    const Rgb floorBesideCone = screen({-2.5f, 0, -2});
    // The camera's background times 255: 0.62 gives 158, 0.78 gives 199 and 0.92 gives 235.
    EXPECT_LT(Diff(sky, {158, 199, 235}), 12);  // the clear colour
    EXPECT_GT(Diff(floor, sky), 60);
    EXPECT_GT(box.r, box.b + 40);                       // red box, lit
    EXPECT_GT(Diff(coneOnFloor, floorBesideCone), 20);  // tinted by the cone
    // The outline: a white rim just outside the crate's silhouette, on the floor.
    Vector3 crateTop = camera->WorldToScreenPoint({1.6f, 1.0f, 1.5f});
    // The middle of the crate's top back edge (y = 0.5 + 0.5, z = 1 + 0.5). From there the loop
    // goes over the 12 rows above it, where the rim should lie, and the edge's own row.
    int x = int(crateTop.x), y = 960 - 1 - int(crateTop.y);
    int whiteRows = 0;
    for (int dy = -12; dy <= 0; ++dy) {
        Rgb p = At(px, 540, x, y + dy);
        if (p.r > 235 && p.g > 235 && p.b > 235) ++whiteRows;
    }
    EXPECT_GE(whiteRows, 2);
    // The box's soft shadow falls on the floor on the far side from the sun.
    Vector3 away = FindObjectOfType<Light>()->GetTransform()->Forward();
    // Flattened first and normalised after, so that 0.75 is a true distance along the floor. The
    // sun's yaw of 30 degrees gives (0.5, 0, 0.87), which puts the sample near (-1.13, 0, 0.65),
    // just past the box's back face at z = 0.5.
    away.y = 0;
    const Rgb shadowed = screen(Vector3{-1.5f, 0, 0} + glm::normalize(away) * 0.75f);
    const Rgb open = screen({-3, 0, 1.5f});
    EXPECT_GT(open.r + open.g + open.b, shadowed.r + shadowed.g + shadowed.b + 30);
    EXPECT_GT(renderer_->LastFrame().shadowCasters, 0);
}

}  // namespace

namespace {

TEST_F(RendererDisplay, OverlaysRunInOrderOnTheWholeDrawableWithBlending) {
    AddCameraAndSun();
    std::vector<int> calls;
    // Start values that no check below accepts, so an overlay that never ran cannot pass.
    GLint depthTest = -1, blend = -1, viewport[4] = {};
    // Added first but with the higher number, so the expected order -5, 10 cannot come from the
    // order of adding.
    const int late = renderer_->AddOverlay(10, [&](int w, int h) {
        calls.push_back(10);
        EXPECT_EQ(w, 540);
        EXPECT_EQ(h, 960);
    });
    renderer_->AddOverlay(-5, [&](int, int) {
        // The GL state is read inside the callback, since what matters is how the renderer has set
        // it up for an overlay.
        calls.push_back(-5);
        glGetIntegerv(GL_DEPTH_TEST, &depthTest);
        glGetIntegerv(GL_BLEND, &blend);
        glGetIntegerv(GL_VIEWPORT, viewport);
        // Paint the top-left corner red, as an interface would.
        glEnable(GL_SCISSOR_TEST);
        // Scissor boxes count from the bottom left, so y = 940 with a height of 20 covers the top
        // 20 rows. glClear keeps to the box while the test is enabled; left enabled, it would also
        // confine later drawing.
        glScissor(0, 960 - 20, 20, 20);
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    });
    rt_->Step(1 / 60.f);
    EXPECT_EQ(calls, (std::vector<int>{-5, 10}));
    EXPECT_EQ(depthTest, GL_FALSE);
    EXPECT_EQ(blend, GL_TRUE);
    EXPECT_EQ(viewport[2], 540);
    EXPECT_EQ(viewport[3], 960);
    int w = 0, h = 0;
    auto px = renderer_->ReadPixels(w, h);
    ASSERT_EQ(w, 540);
    EXPECT_EQ(At(px, w, 5, 5).r, 255);
    EXPECT_LT(At(px, w, 5, 5).b, 10);
    EXPECT_GT(At(px, w, 30, 30).b, 150) << "only the overlay's corner is red";

    renderer_->RemoveOverlay(late);
    calls.clear();
    rt_->Step(1 / 60.f);
    EXPECT_EQ(calls, (std::vector<int>{-5}));
}

TEST_F(RendererDisplay, RewrittenMeshesAreUploadedAgainAndBadOnesSkipped) {
    Camera* camera = AddCameraAndSun();
    auto mesh = std::make_shared<Mesh>();
    auto m = Material::Create("Unlit");
    m->SetColor("_Color", {1, 0, 0, 1});
    MeshRenderer* r = AddObject("Dynamic", mesh, m, {0, 0, 0});
    auto quadAt = [&](float x) {
        // Both positions give 4 vertices and the same indices, so a renderer that compared sizes
        // alone would keep showing the old quad. The corners run clockwise seen from above, which
        // turns the face up towards the camera.
        mesh->Clear();
        mesh->SetVertices(
            {{x - 0.5f, 0, -0.5f}, {x - 0.5f, 0, 0.5f}, {x + 0.5f, 0, 0.5f}, {x + 0.5f, 0, -0.5f}});
        mesh->SetTriangles({0, 1, 2, 0, 2, 3});
        mesh->RecalculateNormals();
    };
    auto redAt = [&](float x) {
        int w = 0, h = 0;
        auto px = renderer_->ReadPixels(w, h);
        Vector3 s = camera->WorldToScreenPoint({x, 0, 0});
        Rgb p = At(px, w, int(s.x), h - 1 - int(s.y));
        // The material is unlit, so the quad keeps its pure red and a fixed threshold will do.
        return p.r > 200 && p.g < 60 && p.b < 60;
    };
    quadAt(-2);
    rt_->Step(1 / 60.f);
    EXPECT_TRUE(redAt(-2));
    EXPECT_FALSE(redAt(2));
    quadAt(2);
    rt_->Step(1 / 60.f);
    EXPECT_FALSE(redAt(-2));
    EXPECT_TRUE(redAt(2));

    LogCapture log;
    mesh->SetTriangles({0, 1, 7});  // past the last vertex
    // The second frame meets the same bad mesh again, which is what shows that the message is not
    // repeated.
    rt_->Step(1 / 60.f);
    rt_->Step(1 / 60.f);
    EXPECT_EQ(log.Count("triangle index 7 is past its 4 vertices"), 1) << "reported once";
    // The last good upload, which was red here, must not stay on screen in its place.
    EXPECT_FALSE(redAt(2));
    r->GetSceneObject()->SetActive(false);
    rt_->Step(1 / 60.f);
}

// The ground round a scene, a flat untextured plane that fills the view, is painted by the
// clear: one draw fewer and the colour it has when drawn (a white texture makes it draw). It is
// still drawn whenever the clear cannot stand for it.
TEST_F(RendererDisplay, GroundFillingTheViewIsPaintedByTheClear) {
    Camera* camera = AddCameraAndSun();
    auto groundMat = Lit({0.36f, 0.42f, 0.34f, 1});
    MeshRenderer* ground =
        AddObject("Ground", primitives::Plane(), groundMat, {0, -0.25f, 0}, {20, 1, 20});
    AddObject("Box", primitives::Box(), Lit({0.85f, 0.35f, 0.3f, 1}), {0, 0.5f, 0});
    // The pixel (3, 3) is in the top-left corner, away from the box, so it shows the ground or
    // whatever lies beyond it.
    struct Shot {
        int draws;
        Rgb corner;
    };
    auto shoot = [&] {
        rt_->Step(1 / 60.f);
        int w = 0, h = 0;
        auto px = renderer_->ReadPixels(w, h);
        return Shot{renderer_->LastFrame().drawCalls, At(px, w, 3, 3)};
    };
    // White multiplies the colour by 1, so the ground looks the same but is drawn. That gives the
    // reference count and colour for the frame without the texture.
    groundMat->SetMainTexture(Texture::FromPixels(1, 1, {255, 255, 255, 255}));
    const Shot drawn = shoot();
    groundMat->SetMainTexture(nullptr);
    const Shot cleared = shoot();
    EXPECT_EQ(cleared.draws, drawn.draws - 1);
    EXPECT_LT(Diff(cleared.corner, drawn.corner), 4);
    const Rgb sky{158, 199, 235};
    // Without this, two pictures that both showed bare sky would also agree.
    EXPECT_GT(Diff(cleared.corner, sky), 60);

    // The cases run one after another in the same scene, so undo must bring back a view in which
    // the clear paints the ground; the last check of the loop proves it did. groundSeen says
    // whether the corner still has the ground's colour after the change.
    struct Case {
        const char* name;
        std::function<void()> change, undo;
        bool groundSeen;
    };
    // Set by one lambda and read by another, both by reference, so it has to outlive the table and
    // change must run before undo.
    SceneObject* buried = nullptr;
    const Case cases[] = {
        {"too small to fill the view",
         [&] {
             // The ground then reaches only 5 units from its centre instead of 100.
             ground->GetTransform()->SetLocalScale({1, 1, 1});
         },
         [&] {
             ground->GetTransform()->SetLocalScale({20, 1, 20});
         },
         false},
        {"a box under the ground, which it hides",
         [&] {
             // The box spans y = -2 to -1, below the ground at -0.25. With the ground merely
             // cleared, nothing in the depth buffer would hide it.
             buried =
                 AddObject("Buried", primitives::Box(), Lit({1, 0, 0, 1}), {0, -1.5f, 2}, {9, 1, 9})
                     ->GetSceneObject();
         },
         [&] { buried->SetActive(false); }, true},
        {"seen from below",
         [&] {
             // The plane faces up, so from here its back is seen and the corner is expected to
             // show the sky, although the draw is still counted.
             camera->GetTransform()->SetPosition({0, -7, -7});
             camera->GetTransform()->SetEulerAngles({-42, 0, 0});
         },
         [&] {
             camera->GetTransform()->SetPosition({0, 7, -7});
             camera->GetTransform()->SetEulerAngles({42, 0, 0});
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        const Shot shot = shoot();
        c.undo();
        if (c.groundSeen) {
            EXPECT_EQ(shot.draws, cleared.draws + 2) << "the ground and the buried box drawn";
            EXPECT_LT(Diff(shot.corner, drawn.corner), 4);
        } else {
            EXPECT_EQ(shot.draws, cleared.draws + 1) << "the ground drawn";
            EXPECT_LT(Diff(shot.corner, sky), 12) << "the clear shows beside or past it";
        }
        EXPECT_EQ(shoot().draws, cleared.draws) << "painted by the clear again";
    }
}

TEST_F(RendererDisplay, SmallRoundShapesAreDrawnWithTheirCoarseCopy) {
    AddCameraAndSun();  // about 10 units from the origin
    auto sphere = primitives::Sphere();
    ASSERT_TRUE(sphere->lod);
    const int full = static_cast<int>(sphere->Triangles().size() / 3);
    const int coarse = static_cast<int>(sphere->lod->Triangles().size() / 3);
    ASSERT_LT(coarse, full);
    // The ball is the one object in the scene, so the frame's triangle count is its own.
    MeshRenderer* r = AddObject("Ball", sphere, Lit({1, 0, 0, 1}), {0, 0, 0});
    struct Case {
        float size;
        bool small;
    };
    // 1 unit is about 80 pixels across on this 960-pixel-high target; 0.1 about 8.
    for (Case c : {Case{1, false}, Case{0.1f, true}, Case{0.5f, false}}) {
        SCOPED_TRACE(c.size);
        // The middle size comes last, after the small one, so it also shows that the full mesh
        // returns once the ball is large enough again, at about 40 pixels.
        r->GetTransform()->SetLocalScale(Vector3(c.size));
        rt_->Step(1 / 60.f);
        EXPECT_EQ(renderer_->LastFrame().triangles, c.small ? coarse : full);
    }
}

TEST_F(RendererDisplay, ParticlesAreDrawnAndTexturesOutliveTheContext) {
    Camera* camera = AddCameraAndSun();
    SceneObject* fx = SceneObject::Create("fx");
    fx->GetTransform()->SetPosition({0, 1, 0});
    auto* ps = fx->AddComponent<ParticleSystem>();
    // With no speed the particle stays at the emitter, and equal start and end colours make its
    // age irrelevant, so the pixel there must be green.
    ps->startSpeed = 0;
    ps->startSize = 1.5f;
    ps->startColor = {0, 1, 0, 1};
    ps->endColor = {0, 1, 0, 1};
    ps->Emit(1);
    // A texture made before it is first drawn and still held after the window is gone.
    auto texture = Texture::FromPixels(1, 1, {0, 0, 255, 255});
    auto m = Material::Create("Lit");
    m->SetMainTexture(texture);
    AddObject("Textured", primitives::Box(), m, {2, 0.5f, 0});
    rt_->Step(1 / 60.f);
    int w = 0, h = 0;
    auto px = renderer_->ReadPixels(w, h);
    Vector3 s = camera->WorldToScreenPoint({0, 1, 0});
    Rgb p = At(px, w, int(s.x), h - 1 - int(s.y));
    EXPECT_GT(p.g, 200);
    EXPECT_LT(p.r, 60);
    // A point on the face towards the camera: the box is centred at z = 0 and is 1 deep. Since the
    // box is lit, blue is compared with red rather than with a fixed value.
    Vector3 b = camera->WorldToScreenPoint({2, 0.5f, -0.5f});
    Rgb q = At(px, w, int(b.x), h - 1 - int(b.y));
    EXPECT_GT(q.b, q.r + 60) << "the box shows its blue texture";

    EXPECT_NE(texture->Handle(), 0u);
    renderer_->CloseWindow();
    EXPECT_EQ(texture->Handle(), 0u) << "released with the context";
    // The order matters: renderer_ points into the runtime and may not be used after this.
    rt_.reset();      // the runtime goes; the texture is still held here
    texture.reset();  // and goes without a context: no GL call
}

// A game that switches to shadow-map shadows after frames of blob shadows gets them from that
// frame on: the map and its shaders are made when first needed. Blob shadows are off then, so
// the darker floor behind the box is the map's.
TEST_F(RendererDisplay, ShadowMapShadowsAppearWhenTheModeIsSwitchedOn) {
    Camera* camera = AddCameraAndSun();
    AddObject("Floor", primitives::Plane(), Lit({0.93f, 0.8f, 0.62f, 1}), {0, 0, 0}, {2, 1, 2});
    // The box's top is at y = 0.5 + 1 = 1.5. With the sun 50 degrees high its shadow reaches 1.5 /
    // tan 50, about 1.26, beyond the top's edge, so the point 1.2 from the centre lies in it.
    AddObject("Box", primitives::Box(), Lit({0.85f, 0.35f, 0.3f, 1}), {-1.5f, 0.5f, 0}, {1, 2, 1});
    Vector3 away = FindObjectOfType<Light>()->GetTransform()->Forward();
    away.y = 0;
    const Vector3 behind = Vector3{-1.5f, 0, 0} + glm::normalize(away) * 1.2f;
    auto brightness = [&](Vector3 world) {
        int w = 0, h = 0;
        auto px = renderer_->ReadPixels(w, h);
        Vector3 s = camera->WorldToScreenPoint(world);
        Rgb p = At(px, w, int(s.x), h - 1 - int(s.y));
        return p.r + p.g + p.b;
    };
    renderer_->shadowMode = Renderer::ShadowMode::Blob;
    // Frames without the map come first, so that the switch happens on a renderer that is already
    // running.
    for (int i = 0; i < 2; ++i) rt_->Step(1 / 60.f);
    renderer_->shadowMode = Renderer::ShadowMode::ShadowMap;
    rt_->Step(1 / 60.f);
    EXPECT_GT(renderer_->LastFrame().shadowCasters, 0);
    EXPECT_GT(brightness({-3, 0, 1.5f}), brightness(behind) + 60);
}

// Once uploaded, a PNG's decoded pixels are dropped (the GPU has them); a CPU read decodes
// them again and keeps them, and a new context uploads them again from the file's bytes.
TEST_F(RendererDisplay, AnUploadedPngDropsItsPixelsAndDecodesThemAgainWhenNeeded) {
    const std::string file = std::string(TIPTOE_FIXTURES) + "/render/assets/Textures/Checker.png";
    auto uploaded = Texture::LoadPng(file);
    // Asking for the handle is what uploads the texture, so it needs the window opened by the
    // fixture.
    EXPECT_NE(uploaded->Handle(), 0u);
    EXPECT_FALSE(uploaded->IsDecoded()) << "the GPU holds the pixels";
    EXPECT_NE(uploaded->Handle(), 0u);
    EXPECT_FALSE(uploaded->IsDecoded()) << "a bound texture does not decode again";
    EXPECT_EQ(uploaded->GetPixel(0, 1), (Color{0, 0, 1, 1}));
    EXPECT_TRUE(uploaded->IsDecoded());

    auto read = Texture::LoadPng(file);
    // The reverse order of the first texture: read before the upload, so the pixels are kept.
    EXPECT_EQ(read->GetPixel(0, 0), (Color{1, 0, 0, 1}));
    EXPECT_NE(read->Handle(), 0u);
    EXPECT_TRUE(read->IsDecoded()) << "pixels read on the CPU stay";

    // A box textured with it, drawn in a second context: red and blue from the file.
    renderer_->CloseWindow();
    ASSERT_TRUE(renderer_->OpenWindow({540, 960, true, "Tiptoe test"}));
    auto fresh = Texture::LoadPng(file);
    // Without blending between texels the samples stay pure red or blue, as the thresholds below
    // need.
    fresh->filter = Texture::Filter::Point;
    // Uploaded in this window, which is then closed, so the draw in the next one has to upload it
    // anew.
    EXPECT_NE(fresh->Handle(), 0u);
    renderer_->CloseWindow();
    ASSERT_TRUE(renderer_->OpenWindow({540, 960, true, "Tiptoe test"}));
    Camera* camera = AddCameraAndSun();
    auto m = Material::Create("Unlit");
    m->SetMainTexture(fresh);
    AddObject("Checker", primitives::Plane(), m, {0, 0, 0}, {1, 1, 1});
    rt_->Step(1 / 60.f);
    int w = 0, h = 0;
    auto px = renderer_->ReadPixels(w, h);
    int reddish = 0, bluish = 0;
    // A grid of 17 x 17 points inside the plane, which reaches from -5 to 5. The step of 0.5 is
    // exact in a float, so 4 itself is included.
    for (float x = -4; x <= 4; x += 0.5f)
        for (float z = -4; z <= 4; z += 0.5f) {
            Vector3 s = camera->WorldToScreenPoint({x, 0, z});
            // Points outside the picture are passed over, because At would index past the pixels.
            if (s.x < 0 || s.y < 0 || s.x >= w || s.y >= h) continue;
            Rgb p = At(px, w, int(s.x), h - 1 - int(s.y));
            reddish += p.r > 200 && p.b < 60;
            bluish += p.b > 200 && p.r < 60;
        }
    EXPECT_GT(reddish, 0);
    EXPECT_GT(bluish, 0);
}

}  // namespace
