/*
 * Draws posed characters in a real window, saves each picture as a PNG and checks the colours at
 * the places where their bones land on screen. A test poses a person with Play, aims the camera,
 * calls Shoot, then looks up pixels through bone positions. The lookups combine the last shot with
 * the present camera and bones, so neither may move between Shoot and the checks. Without a
 * display the tests are skipped. Failure messages carry the picture's path, so the image can be
 * opened.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "CharacterRigs.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

using namespace engine;
using namespace animtest;

namespace {
constexpr int kWidth = 540, kHeight = 960;

// Channels from 0 to 255, held as int so that differences between them can go negative.
struct Rgb {
    int r, g, b;
};

class CharacterRigDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        rt_ = std::make_unique<Runtime>(RuntimeOptions{.assetsDir = kGameAssets});
        renderer_ = &rt_->Get<Renderer>();
        // A skip in SetUp keeps the test body from running, so the camera pointer, still null
        // here, is never used.
        if (!renderer_->OpenWindow({kWidth, kHeight, true, "Tiptoe rig test"}))
            GTEST_SKIP() << "no display";
        SceneObject* floor = SceneObject::Create("Floor");
        floor->AddComponent<MeshFilter>()->mesh = primitives::Plane();
        auto floorMat = Material::Create("Lit");
        floorMat->SetColor("_Color", {0.9f, 0.84f, 0.72f, 1});
        floor->AddComponent<MeshRenderer>()->sharedMaterials = {floorMat};
        SceneObject* sun = SceneObject::Create("Sun");
        sun->GetTransform()->SetEulerAngles({50, -30, 0});
        sun->AddComponent<Light>();
        camera_ = SceneObject::Create("Camera")->AddComponent<Camera>();
        camera_->fieldOfView = 40;
        camera_->backgroundColor = {0.62f, 0.78f, 0.92f, 1};
    }

    void LookFrom(Vector3 eye, Vector3 at = {0, 0.9f, 0}) {
        // Position first: LookAt turns the camera from where it stands at that moment.
        camera_->GetTransform()->SetPosition(eye);
        camera_->GetTransform()->LookAt(at);
    }

    // Draws the current pose into /tmp/tiptoe_rig_<name>.png and reads it back.
    void Shoot(const std::string& name) {
        path_ = (std::filesystem::temp_directory_path() / ("tiptoe_rig_" + name + ".png")).string();
        // Removes the picture of an earlier run, which could otherwise be read back as if it were
        // new.
        std::filesystem::remove(path_);
        bool ok = false;
        // Asks for the very next frame, the one the Step below draws. The callback writes to a
        // local variable, so it has to run before this function returns.
        renderer_->RequestScreenshot(path_, rt_->GetTime().frameCount + 1,
                                     [&](bool success) { ok = success; });
        // A tiny step, so that the frame is drawn while the pose stays practically where Play put
        // it.
        rt_->Step(1e-4f);
        ASSERT_TRUE(ok) << path_;
        shot_ = Texture::LoadPng(path_);
        ASSERT_TRUE(shot_);
        ASSERT_EQ(shot_->Width(), kWidth);
    }

    // The colour drawn where a world point lands on screen.
    Rgb At(Vector3 world) const {
        // Screen y counts up from the bottom while picture rows count down from the top, hence the
        // flip: y = 0 is row 959. Points off screen are clamped to the border pixel, which keeps
        // the index inside the buffer.
        const Vector3 s = camera_->WorldToScreenPoint(world);
        const int x = std::clamp(int(s.x), 0, kWidth - 1),
                  y = std::clamp(kHeight - 1 - int(s.y), 0, kHeight - 1);
        // Four bytes per pixel, row by row. Column 270 in row 479 starts at (479 * 540 + 270) * 4
        // = 1035720; the fourth byte is not used.
        const size_t i = (static_cast<size_t>(y) * kWidth + x) * 4;
        const auto& px = shot_->Pixels();
        return {px[i], px[i + 1], px[i + 2]};
    }
    // The offset is given in the bone's own space and turns with it, so a spot on the chest stays
    // on the chest in any pose. The bone has to exist on the rig.
    Vector3 Bone(const Person& p, HumanBodyBones b, Vector3 local = {0, 0, 0}) const {
        return p.animator->GetBoneTransform(b)->TransformPoint(local);
    }
    // Whether skin shows within a few pixels of where a world point lands (limbs are thin).
    bool SkinNear(Vector3 world, int radius = 4) const {
        const Vector3 s = camera_->WorldToScreenPoint(world);
        const auto& px = shot_->Pixels();
        // Radius 4 searches a square of 9 by 9 pixels and stops at the first hit.
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx) {
                const int x = std::clamp(int(s.x) + dx, 0, kWidth - 1);
                const int y = std::clamp(kHeight - 1 - int(s.y) + dy, 0, kHeight - 1);
                const size_t i = (static_cast<size_t>(y) * kWidth + x) * 4;
                if (IsSkin({px[i], px[i + 1], px[i + 2]})) return true;
            }
        return false;
    }
    static bool IsSkin(Rgb c) {
        // The floor's own colour is about 230, 214, 184: red leads green by only 16, so the margin
        // of 25 rules it out.
        return c.r > c.g + 25 && c.g > c.b + 8 && c.r > 100;
    }  // not the floor
    static bool IsSky(Rgb c) {
        // The camera's background colour times 255. The two have to be changed together; the
        // channel differences may add up to 19.
        return std::abs(c.r - 158) + std::abs(c.g - 199) + std::abs(c.b - 235) < 20;
    }

    // Declared first and so destroyed last, after the picture has been let go.
    std::unique_ptr<Runtime> rt_;
    Renderer* renderer_ = nullptr;
    Camera* camera_ = nullptr;
    std::string path_;
    std::shared_ptr<Texture> shot_;
};

using B = HumanBodyBones;
}  // namespace

TEST_F(CharacterRigDisplay, StandingWalkingAndBending) {
    Person p = MakePerson("Characters/Rig", {0, 0, 0}, 0);
    ASSERT_TRUE(p.animator);
    LookFrom({2.2f, 1.5f, 3.0f});

    p.animator->Play("Idle", 0, 0.3f);
    Shoot("idle");
    EXPECT_TRUE(IsSkin(At(Bone(p, B::Head, {0, 0.13f, 0.1f})))) << path_;  // the face
    const Rgb shirt = At(Bone(p, B::Chest, {0, 0.05f, 0.12f}));
    EXPECT_GT(shirt.g, shirt.r + 30) << path_;                         // the teal shirt
    EXPECT_TRUE(IsSky(At(Bone(p, B::Head, {0, 0.45f, 0})))) << path_;  // nothing above the head

    // Set along with Play, so that the parameter agrees with the state while the frames are drawn.
    p.animator->SetBool("Move", true);
    p.animator->Play("Walk", 0, 0.25f);  // the left leg at its longest stride
    LookFrom({0.4f, 1.3f, 4.0f});
    // No colour is checked in this front view; the picture is there to be looked at. The camera
    // then goes back to the side for the shot that is measured.
    Shoot("walkfront");
    LookFrom({2.2f, 1.5f, 3.0f});
    Shoot("walk");
    // The midpoint of the two feet, 2 cm up. With the legs apart the warm floor shows there; with
    // the legs together it would be the bluish trousers.
    const Rgb between =
        At((Bone(p, B::LeftFoot) + Bone(p, B::RightFoot)) * 0.5f + Vector3(0, 0.02f, 0));
    const Rgb trousers = At(Bone(p, B::LeftLowerLeg, {0, -0.2f, 0}));
    EXPECT_GT(trousers.b, trousers.r + 20) << path_;  // a leg where the left shin is
    EXPECT_GT(between.r, between.b) << path_;         // the floor shows between the feet

    p.animator->SetBool("Move", false);
    p.animator->Play("PickUp", 0, 0.45f);  // the grab
    Shoot("pickup");
    EXPECT_TRUE(SkinNear(Bone(p, B::RightHand, {0, -0.05f, 0}))) << path_;
    EXPECT_LT(Bone(p, B::RightHand).y, 0.45f);
}

TEST_F(CharacterRigDisplay, GuardsCarryingFallingAndAiming) {
    Person guard = MakePerson("Characters/GuardRig", {0, 0, 0}, 0);
    ASSERT_TRUE(guard.animator);
    LookFrom({2.2f, 1.5f, 3.0f});
    guard.animator->SetBool("Hold", true);
    guard.animator->Play("Carry", 1);
    // Play alone does not move the bones. This step applies the pose, so that the crate below is
    // placed between the hands as they are carried.
    rt_->Step(1e-4f);
    // A crate between the hands, as the holder would carry it.
    SceneObject* crate = SceneObject::Create("Crate");
    crate->GetTransform()->SetPosition(
        (Bone(guard, B::LeftHand) + Bone(guard, B::RightHand)) * 0.5f + Vector3(0, -0.05f, 0.02f));
    crate->GetTransform()->SetLocalScale({0.32f, 0.32f, 0.32f});
    crate->AddComponent<MeshFilter>()->mesh = primitives::Box();
    auto wood = Material::Create("Lit");
    wood->SetColor("_Color", {0.8f, 0.55f, 0.3f, 1});
    crate->AddComponent<MeshRenderer>()->sharedMaterials = {wood};
    Shoot("carry");
    const Rgb uniform = At(Bone(guard, B::Spine, {0, 0.06f, 0.1f}));
    EXPECT_GT(uniform.b, uniform.r + 25) << path_;  // the navy uniform
    const Rgb cap = At(Bone(guard, B::Head, {0, 0.27f, 0}));
    EXPECT_LT(cap.r + cap.g + cap.b, 250) << path_;  // a dark cap on the head
    Destroy(crate);

    guard.animator->SetBool("Hold", false);
    // Clears the second layer, whose carrying pose would otherwise stay on top of the fall.
    guard.animator->Play("Empty", 1);
    guard.animator->Play("FallFlat", 0, 0.9f);
    LookFrom({0.9f, 2.6f, 1.9f}, {0, 0.15f, -0.8f});
    Shoot("fall");
    EXPECT_LT(Bone(guard, B::Head).y, 0.4f);

    Person shooter = MakePerson("Characters/ShooterRig", {0, 0, 0}, 0);
    // Both characters stand at the origin, so the guard has to be hidden before the shooter is
    // drawn.
    guard.root->SetActive(false);
    shooter.animator->SetBool("Rifle", true);
    shooter.animator->SetBool("Aiming", true);
    shooter.animator->Play("Aim", 1, 0.5f);
    LookFrom({2.2f, 1.5f, 3.0f});
    Shoot("aim");
    // The shooter stands at the origin, so z is the reach of each hand in front of the body; arms
    // left hanging would fail this.
    for (B hand : {B::LeftHand, B::RightHand}) EXPECT_GT(Bone(shooter, hand).z, 0.4f);
    const Rgb olive = At(Bone(shooter, B::Chest, {0, 0.05f, 0.12f}));
    EXPECT_GT(olive.g, olive.b + 10) << path_;
}
