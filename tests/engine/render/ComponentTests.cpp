#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/FollowCamera.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

using namespace engine;

namespace {
const std::string kComponentAssets = std::string(TIPTOE_FIXTURES) + "/render/assets";
}

TEST(ParticleSystem, WorldSpaceParticlesStayBehindAMovingEmitter) {
    Runtime rt;
    SceneObject* o = SceneObject::Create("fx");
    auto* ps = o->AddComponent<ParticleSystem>();
    ps->startSpeed = 0;
    ps->emissionRate = 0;
    ps->burstCount = 5;
    ps->startLifetime = 1;
    // Playing releases the burst at once, before any step, so the five particles are born while
    // the emitter is still at the origin. With no speed and no further emission, only the
    // emitter's move could shift them.
    ps->Play();
    EXPECT_TRUE(ps->isPlaying());
    ASSERT_EQ(ps->particleCount(), 5);
    o->GetTransform()->SetPosition({10, 0, 0});
    rt.Step(0.1f);
    for (const auto& p : ps->Particles()) EXPECT_NEAR(ps->WorldPosition(p).x, 0, 1e-4);

    ps->simulationSpace = ParticleSystem::SimulationSpace::Local;
    // The old particles were born in world space, so they are cleared before one is emitted under
    // the local setting.
    ps->Clear();
    ps->Emit(1);
    o->GetTransform()->SetPosition({20, 0, 0});
    // No step has run since the move: a local particle's world position is worked out from the
    // emitter's present transform.
    EXPECT_NEAR(ps->WorldPosition(ps->Particles()[0]).x, 20, 1e-4);
}

TEST(ParticleSystem, EmitsAtItsRateFallsAndEnds) {
    Runtime rt;
    auto* ps = SceneObject::Create("fx")->AddComponent<ParticleSystem>();
    ps->Stop(true);
    ps->looping = false;
    ps->duration = 0.5f;
    ps->emissionRate = 20;
    ps->startLifetime = 0.3f;
    ps->startSpeed = 0;
    ps->gravityModifier = 1;
    ps->Play();
    int most = 0;
    for (int i = 0; i < 10; ++i) {  // 0.5 s of emission at 20 per second
        ps->Simulate(0.05f);
        most = std::max(most, ps->particleCount());
    }
    // At 20 per second and 0.3 s of life, about 20 * 0.3 = 6 particles are alive at once. One
    // either way is allowed for births and deaths that fall on a step boundary.
    EXPECT_GE(most, 5);
    EXPECT_LE(most, 7);
    for (const auto& p : ps->Particles()) EXPECT_LT(p.position.y, 0);  // gravity pulls down
    // Emission has used up its 0.5 s and does not loop, but the system counts as playing until its
    // last particle is gone.
    EXPECT_TRUE(ps->isPlaying());
    ps->Simulate(0.35f);  // every particle has lived out its 0.3 s
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isPlaying());

    ps->maxParticles = 3;
    ps->burstCount = 10;
    ps->Play();
    // The burst asks for 10 and is cut to the limit of 3.
    EXPECT_EQ(ps->particleCount(), 3);
    ps->Stop();
    ps->Simulate(0.1f);
    EXPECT_EQ(ps->particleCount(), 3) << "stopping lets living particles play out";
}

TEST(FollowCamera, SnapsToANewTargetThenEases) {
    Runtime rt;
    auto* rig = SceneObject::Create("rig")->AddComponent<FollowCamera>();
    rig->offset = {0, 10, -5};
    rig->smoothSpeed = 5;
    Transform* player = SceneObject::Create("player")->GetTransform();
    player->SetPosition({3, 0, 3});
    rig->target = player;
    rt.Step(1 / 60.f);
    // The first step with a new target puts the camera right at target plus offset: (3, 0, 3) +
    // (0, 10, -5) = (3, 10, -2).
    EXPECT_NEAR(glm::distance(rig->GetTransform()->Position(), Vector3(3, 10, -2)), 0, 1e-4);
    EXPECT_GT(glm::dot(rig->GetTransform()->Forward(), glm::normalize(Vector3(0, -10, 5))), 0.999f);
    player->SetPosition({13, 0, 3});
    rt.Step(0.1f);
    const float x = rig->GetTransform()->Position().x;
    // The target jumped from x = 3 to 13. The two bounds rule out a camera that stays where it was
    // and one that snaps again.
    EXPECT_GT(x, 3.5f);
    EXPECT_LT(x, 12.5f);
    for (int i = 0; i < 120; ++i) rt.Step(1 / 60.f);
    EXPECT_NEAR(rig->GetTransform()->Position().x, 13, 0.01f);
}

namespace {
// A rig as the game sets it up: a 50 degree camera looking down along its offset.
struct FramingRig {
    Runtime rt;
    Camera* camera = nullptr;
    FollowCamera* follow = nullptr;
    Transform* player = nullptr;

    FramingRig(int width, int height, float coverTop, float coverBottom, Bounds room) {
        SceneObject* o = SceneObject::Create("rig");
        camera = o->AddComponent<Camera>();
        camera->fieldOfView = 50;
        camera->pixelWidth = width;
        camera->pixelHeight = height;
        follow = o->AddComponent<FollowCamera>();
        follow->offset = {0, 10, -7.5f};
        follow->smoothSpeed = 0;
        follow->coverTop = coverTop;
        follow->coverBottom = coverBottom;
        follow->SetRoom(room);
        player = SceneObject::Create("player")->GetTransform();
        follow->target = player;
    }
    Vector3 At(const Vector3& p) {
        player->SetPosition(p);
        rt.Step(1 / 60.f);
        return camera->WorldToScreenPoint(p);
    }
    bool InBand(const Vector3& world) const {
        const Vector3 s = camera->WorldToScreenPoint(world);
        return s.z > 0 && s.x >= 0 && s.x <= camera->pixelWidth && s.y >= follow->coverBottom &&
               s.y <= camera->pixelHeight - follow->coverTop;
    }
};

Bounds Box(Vector3 min, Vector3 max) {
    Bounds b;
    b.center = (min + max) * 0.5f;
    b.extents = (max - min) * 0.5f;
    return b;
}
}  // namespace

// A room of level size fits whole on every phone from 9:16 to 9:20, between the display's
// band at the top and the banner's at the bottom: the rig backs off as far as the width needs,
// no further, and then stands still wherever the player goes. In landscape the width fits from
// the authored distance and the rig follows along the room instead.
TEST(FollowCamera, FramesTheWholeRoomWidthInTheFreeBandOnEveryAspect) {
    const Bounds room = Box({-4.4f, -1, -6.4f}, {4.4f, 0.8f, 6.4f});
    struct Case {
        int w, h;
    };
    for (Case c : {Case{540, 960}, Case{1080, 2340}, Case{1080, 2400}, Case{1920, 1080}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        FramingRig rig(c.w, c.h, c.h * 0.15f, c.h * 0.09f, room);
        const bool portrait = c.h > c.w;
        rig.At({0, 0, -4.5f});
        EXPECT_EQ(rig.follow->RoomFitsBand({0, 0, 0}), portrait);
        const Vector3 still = rig.follow->GetTransform()->Position();
        for (Vector3 p : {Vector3(-4, 0, -6), Vector3(4, 0, 6), Vector3(0, 0, 6)}) {
            rig.At(p);
            if (portrait) {
                EXPECT_LT(glm::distance(rig.follow->GetTransform()->Position(), still), 1e-3f);
            }
            EXPECT_TRUE(rig.InBand(p)) << p.x << ", " << p.z;
            EXPECT_TRUE(rig.InBand(p + Vector3(0, 2, 0))) << "the head at " << p.z;
            for (float x : {-4.4f, 4.4f})
                EXPECT_TRUE(rig.InBand({x, 0.8f, p.z})) << "both walls beside " << p.z;
        }
        const float distance = rig.follow->FramingDistance({0, 0, 0});
        if (!portrait) {
            EXPECT_NEAR(distance, 12.5f, 1e-3f) << "landscape needs no backing off";
            continue;
        }
        for (float x : {-4.4f, 4.4f})
            for (float z : {-6.4f, 6.4f})
                for (float y : {0.f, 0.8f}) EXPECT_TRUE(rig.InBand({x, y, z}));
        // Just far enough: a little nearer, the near corners (with the margin) leave the view.
        rig.follow->maxDistanceScale = distance / 12.5f * 0.97f;
        rig.At({0, 0, 0});
        EXPECT_FALSE(rig.InBand({4.7f, 0.8f, -6.7f}) && rig.InBand({-4.7f, 0.8f, -6.7f}));
    }
}

// A room deeper than the band is followed along its length: the player stays in the band from
// feet to head at the near wall and at the far one, and no view past a wall is shown.
TEST(FollowCamera, FollowsALongRoomWithoutShowingPastItsEnds) {
    const Bounds room = Box({-4, -1, -30}, {4, 0.8f, 30});
    FramingRig rig(540, 960, 145, 85, room);
    ASSERT_FALSE(rig.follow->RoomFitsBand({0, 0, 0}));
    float lastZ = -1e9f;
    for (float z = -29.5f; z <= 29.5f; z += 2.95f) {
        rig.At({2, 0, z});
        EXPECT_TRUE(rig.InBand({2, 0, z})) << z;
        EXPECT_TRUE(rig.InBand({2, 2, z})) << "head at " << z;
        const float rigZ = rig.follow->GetTransform()->Position().z;
        EXPECT_GE(rigZ, lastZ - 1e-4f) << "the camera goes along with the player";
        lastZ = rigZ;
        // The bottom of the band looks at the floor inside the room (or at the near wall).
        const Ray bottom = rig.camera->ScreenPointToRay({270, 86, 0});
        const float t = -bottom.origin.y / bottom.direction.y;
        EXPECT_GE(bottom.origin.z + t * bottom.direction.z, -30.3f - 1e-3f) << z;
        const Ray top = rig.camera->ScreenPointToRay({270, 814, 0});
        const float tTop = (2.2f - top.origin.y) / top.direction.y;
        EXPECT_LE(top.origin.z + tTop * top.direction.z, 30.3f + 1e-3f) << z;
        for (float x : {-4.f, 4.f}) EXPECT_TRUE(rig.InBand({x, 0.8f, z})) << "both walls " << z;
    }
}

TEST(Texture, PngLoaderChecksSizesBeforeDecoding) {
    Runtime rt({.assetsDir = kComponentAssets});
    auto t = Resources::Load<Texture>("Textures/Checker");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Width(), 2);
    EXPECT_FALSE(t->IsDecoded()) << "pixels wait for their first use";
    EXPECT_EQ(t->GetPixel(0, 0), (Color{1, 0, 0, 1}));
    EXPECT_TRUE(t->IsDecoded());
    EXPECT_EQ(t->GetPixel(0, 1), (Color{0, 0, 1, 1}));  // row 0 is the top of the image
    EXPECT_EQ(t->Handle(), 0u) << "no GL context: nothing is made";

    struct Case {
        const char* path;
        const char* field;
    };
    for (Case c : {Case{"Textures/Huge", "width/height"}, Case{"Textures/Truncated", "png"}}) {
        LogCapture log;
        EXPECT_FALSE(Resources::Load<Texture>(c.path)) << c.path;
        ASSERT_EQ(log.Errors().size(), 1u) << c.path;
        EXPECT_NE(log.Errors()[0].find(std::string(c.path) + ".png: " + c.field), std::string::npos)
            << log.Errors()[0];
    }
    EXPECT_FALSE(Resources::Load<Texture>("Textures/Nothing"));

    // Whole chunks around a garbled image stream: it loads, and its first use says what is
    // wrong, once, and leaves an empty texture.
    LogCapture log;
    auto bad = Resources::Load<Texture>("Textures/BadData");
    ASSERT_TRUE(bad);
    EXPECT_TRUE(log.Errors().empty());
    EXPECT_EQ(bad->GetPixel(0, 0), Color::Clear());
    EXPECT_EQ(bad->GetPixel(1, 1), Color::Clear());
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("Textures/BadData.png: png: cannot decode"), std::string::npos)
        << log.Errors()[0];
    EXPECT_EQ(bad->Width(), 0);
    EXPECT_TRUE(bad->Pixels().empty());
}

TEST(Texture, SpritesWholeAndAsSubRects) {
    Runtime rt({.assetsDir = kComponentAssets});
    auto whole = Resources::Load<Sprite>("Sprites/Atlas");
    ASSERT_TRUE(whole && whole->texture);
    EXPECT_EQ(whole->rect, glm::vec4(0, 0, 8, 4));
    auto icon = Resources::Load<Sprite>("Sprites/Icon");
    ASSERT_TRUE(icon && icon->texture);
    EXPECT_EQ(icon->rect, glm::vec4(4, 0, 4, 2));
    EXPECT_EQ(icon->pivot, Vector2(0.5f, 1));
    EXPECT_EQ(icon->UvRect(), glm::vec4(0.5f, 0, 1, 0.5f));
    LogCapture log;
    EXPECT_FALSE(Resources::Load<Sprite>("Sprites/OutOfRange"));
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("OutOfRange.json: rect"), std::string::npos) << log.Errors()[0];
}

TEST(Renderer, WithoutAWindowNothingDrawsAndScreenshotsFail) {
    Runtime rt;
    Renderer& r = rt.Get<Renderer>();
    EXPECT_FALSE(r.HasWindow());
    LogCapture log;
    bool reported = false, ok = true;
    // The delay is counted in frames. The callback stays silent after the first step and reports
    // failure on the second, and it writes to locals, so it has to run before the test ends.
    r.RequestScreenshot("/tmp/never.png", 2, [&](bool success) {
        reported = true;
        ok = success;
    });
    rt.Step(1 / 60.f);
    EXPECT_FALSE(reported);
    rt.Step(1 / 60.f);
    EXPECT_TRUE(reported);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(log.Contains("Screenshot /tmp/never.png: no window"));
    EXPECT_FALSE(r.ScreenshotPending());

    LogCapture open;
    EXPECT_FALSE(r.OpenWindow({0, 960, true, "bad"}));
    ASSERT_EQ(open.Errors().size(), 1u);
    EXPECT_NE(open.Errors()[0].find("width/height"), std::string::npos) << open.Errors()[0];

    // A video driver without GL stands for a machine without a display: one clear line, and
    // the game goes on without drawing.
    open.Clear();
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    const bool opened = r.OpenWindow({540, 960, true, "no display"});
    // The environment belongs to the whole process, so the variable is removed before any later
    // test opens a window.
    unsetenv("SDL_VIDEODRIVER");
    EXPECT_FALSE(opened);
    ASSERT_EQ(open.Errors().size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this checks the prefix.
    EXPECT_EQ(open.Errors()[0].rfind("Window: ", 0), 0u) << open.Errors()[0];
    rt.Step(1 / 60.f);
}

TEST(Renderer, RenderScaleFollowsTheMeasuredFrameTime) {
    struct Case {
        float scale;
        double ms;
        float next;
    };
    // The lowered sizes agree with scaling by 7.5 / ms and rounding down to an eighth: 1 * 7.5 /
    // 14 = 0.54 gives 0.5, and 1 * 7.5 / 8 = 0.94 gives 0.875.
    for (const Case& c : {
             Case{1, 14, 0.5f},        // far over: straight down, not one step a half second
             Case{1, 8, 0.875f},       // just over the 7.5 ms kept as the limit: one step
             Case{0.75f, 9, 0.625f},   // proportional, in whole steps
             Case{0.5f, 20, 0.5f},     // never below half
             Case{0.5f, 4, 0.625f},    // plenty to spare: a step up
             Case{0.625f, 6, 0.625f},  // within the band: kept
             Case{1, 3, 1},            // already full size
         }) {
        SCOPED_TRACE(testing::Message() << c.scale << " at " << c.ms << " ms");
        // The table is in milliseconds, but the function takes seconds.
        EXPECT_FLOAT_EQ(Renderer::NextRenderScale(c.scale, c.ms / 1000), c.next);
    }
}
