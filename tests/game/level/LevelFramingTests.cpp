// Every shipped level, as the game starts it on a 9:16 and a 9:20 phone: the camera shows the
// whole room in the band the heads-up display and the banner leave free, so every place, object
// and guard is in view from the first frame. A room deeper than that band would be followed
// along instead; there every object must come into view once the player walks up to it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "engine/core/Prefs.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/FollowCamera.h"
#include "engine/render/Renderer.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/ViewCover.h"
#include "game/guards/CharacterAI.h"
#include "game/level/GameController.h"
#include "game/player/CharacterMover.h"
#include "game/player/HoldableObject.h"

using namespace engine;

namespace {

std::vector<int> ShippedLevels() {
    std::vector<int> levels;
    const std::regex name(R"(Level(\d+) Variant\.json)");
    for (const auto& e :
         std::filesystem::directory_iterator(std::string(TIPTOE_SOURCE_DIR) + "/assets/Levels")) {
        std::smatch m;
        const std::string file = e.path().filename().string();
        if (std::regex_match(file, m, name)) levels.push_back(std::stoi(m[1]));
    }
    std::sort(levels.begin(), levels.end());
    return levels;
}

// A thing of the level that must be seen, from its feet to its top.
struct Seen {
    std::string name;
    Vector3 feet;
    float height;
};

struct Screen {
    int width, height;
};

// The level as the game starts it in a window of this size (headless: the renderer stands for
// the window), run until the camera has framed the first frame.
struct StartedLevel {
    Runtime rt{{.assetsDir = std::string(TIPTOE_SOURCE_DIR) + "/assets"}};
    Camera* camera = nullptr;
    FollowCamera* follow = nullptr;
    game::GameController* gc = nullptr;

    StartedLevel(int level, Screen screen) {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        rt.Get<Renderer>().SetViewSize(screen.width, screen.height);
        rt.GetPrefs().SetInt("LevelIndex", level);
        rt.GetPrefs().SetInt("TutorialWasShown", 1);
        rt.LoadSceneNow("Scenes/Main");
        gc = game::GameController::Instance();
        for (int i = 0; i < 5 && gc && !gc->IsLevelLoaded; ++i) rt.Step(1 / 60.f);
        rt.Step(1 / 60.f);  // the camera takes its new target in the next frame
        camera = Camera::Main();
        follow = camera ? camera->GetComponent<FollowCamera>() : nullptr;
    }

    std::vector<Seen> Things() const {
        std::vector<Seen> out;
        for (auto* o : FindObjectsOfType<game::HoldableObject>())
            out.push_back({o->GetName(), o->GetTransform()->Position(), 0.5f});
        for (auto* g : FindObjectsOfType<game::CharacterAI>())
            out.push_back({g->GetName(), g->GetTransform()->Position(), 1.8f});
        if (gc && gc->CurrentCharacterMover)
            out.push_back(
                {"the player", gc->CurrentCharacterMover->GetTransform()->Position(), 1.8f});
        return out;
    }

    // Empty when the thing shows in the free band, else where it falls.
    std::string Where(const Seen& s) const {
        const float top = camera->pixelHeight - follow->coverTop, bottom = follow->coverBottom;
        for (float up : {0.f, s.height}) {
            const Vector3 p = camera->WorldToScreenPoint(s.feet + Vector3(0, up, 0));
            if (p.z > 0 && p.x >= 0 && p.x <= camera->pixelWidth && p.y >= bottom && p.y <= top)
                continue;
            return s.name + (up > 0 ? " (top)" : " (feet)") + " at (" + std::to_string(p.x) + ", " +
                   std::to_string(p.y) + "), free band y " + std::to_string(bottom) + ".." +
                   std::to_string(top);
        }
        return {};
    }
};

}  // namespace

TEST(LevelFraming, EveryLevelShowsAllItsThingsInTheFreeBandFromTheStart) {
    const std::vector<int> levels = ShippedLevels();
    ASSERT_FALSE(levels.empty());
    for (Screen screen : {Screen{540, 960}, Screen{1080, 2400}}) {
        for (int level : levels) {
            SCOPED_TRACE("level " + std::to_string(level) + " at " + std::to_string(screen.width) +
                         "x" + std::to_string(screen.height));
            StartedLevel g(level, screen);
            ASSERT_TRUE(g.gc && g.gc->IsLevelLoaded && g.follow && g.follow->HasRoom());
            ASSERT_EQ(g.camera->pixelHeight, screen.height);
            ASSERT_TRUE(Runtime::Current()->Get<UISystem>().IsBannerReserved());
            EXPECT_GT(g.follow->coverTop, 0.05f * screen.height) << "the display's band counts";
            EXPECT_GT(g.follow->coverBottom, 0.05f * screen.height) << "the banner's band counts";
            const Vector3 player = g.gc->CurrentCharacterMover->GetTransform()->Position();
            if (g.follow->RoomFitsBand(player)) {
                for (const Seen& s : g.Things()) EXPECT_EQ(g.Where(s), "");
                // The whole width: the room's corners at the top of its walls.
                const Bounds room = g.follow->Room();
                for (float x : {room.Min().x, room.Max().x})
                    for (float z : {room.Min().z, room.Max().z}) {
                        const Vector3 p = g.camera->WorldToScreenPoint({x, room.Max().y, z});
                        EXPECT_GE(p.x, 0) << "corner " << x << ", " << z;
                        EXPECT_LE(p.x, screen.width) << "corner " << x << ", " << z;
                    }
                continue;
            }
            // Deeper than the band: the camera follows, and shows each thing once the player
            // stands there.
            Transform* rig = g.follow->GetTransform();
            const Vector3 home = rig->Position();
            for (const Seen& s : g.Things()) {
                rig->SetPosition(g.follow->GoalPosition(s.feet));
                EXPECT_EQ(g.Where(s), "") << "with the player beside it";
            }
            rig->SetPosition(home);
        }
    }
}

// The heads-up display keeps to its band: nothing of it reaches down into the framed view,
// so the player is never under it.
TEST(LevelFraming, TheDisplayStaysInsideTheBandTheCameraLeavesOut) {
    for (Screen screen : {Screen{540, 960}, Screen{1080, 2340}, Screen{1080, 2400}}) {
        SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
        StartedLevel g(3, screen);
        ASSERT_TRUE(g.follow);
        SceneObject* hud = nullptr;
        for (auto* c : FindObjectsOfType<ViewCover>())
            if (c->GetSceneObject()->Parent()) hud = c->GetSceneObject()->Parent();
        ASSERT_TRUE(hud);
        const float bandBottom = screen.height - g.follow->coverTop;
        int checked = 0;
        hud->ForEachInHierarchy([&](SceneObject* o) {
            auto* rt = o->GetComponent<RectTransform>();
            if (!rt || !o->ActiveInHierarchy() || o == hud || o->GetComponent<ViewCover>()) return;
            ++checked;
            EXPECT_GE(rt->ScreenRect().yMin(), bandBottom - 0.5f) << o->GetName();
        });
        EXPECT_GT(checked, 5);
    }
}
