#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "../LevelGame.h"
#include "engine/core/Resources.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/Renderer.h"
#include "game/guards/ConePalette.h"

using namespace engine;
using namespace leveltest;

namespace {

const std::string kViewConeContrastAssets = std::string(TIPTOE_SOURCE_DIR) + "/assets";

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every floor material the shipped levels use, with the first level that uses it.
std::map<std::string, int> ShippedFloors() {
    std::map<std::string, int> floors;
    const std::regex ground("\"@Materials/(Ground[A-Za-z]*)\"");
    for (int level = 1;; ++level) {
        const std::string path =
            kViewConeContrastAssets + "/Levels/Level" + std::to_string(level) + " Variant.json";
        if (!std::filesystem::exists(path)) break;
        const std::string text = ReadFile(path);
        for (std::sregex_iterator it(text.begin(), text.end(), ground), end; it != end; ++it)
            floors.emplace((*it)[1].str(), level);
    }
    return floors;
}

// The cone colours of every guard template, in both palettes: (template, calm or alarm) ->
// colour.
std::map<std::string, Color> GuardConeColours() {
    std::map<std::string, Color> colours;
    for (const auto& entry :
         std::filesystem::directory_iterator(kViewConeContrastAssets + "/Guards")) {
        const auto guard = nlohmann::json::parse(ReadFile(entry.path().string()));
        for (const auto& c : guard["components"]) {
            if (c["type"] != "CharacterAI") continue;
            const std::string name = entry.path().stem().string();
            for (const char* field : {"colorNotSeePlayer", "colorSeePlayer"}) {
                const auto& v = c.at(field);
                colours[name + " " + field] = {v[0], v[1], v[2], v[3]};
            }
            // The colour-blind palette over the same opacities: calm, and the alarm at the
            // top and at the bottom of its pulse.
            const Color calm = colours[name + " colorNotSeePlayer"];
            const Color alarm = colours[name + " colorSeePlayer"];
            colours[name + " colour-blind colorNotSeePlayer"] =
                game::ConePalette::Colour(calm, alarm, false, true, 0);
            colours[name + " colour-blind colorSeePlayer"] =
                game::ConePalette::Colour(calm, alarm, true, true, 0);
            colours[name + " colour-blind colorSeePlayer, pulse low"] = game::ConePalette::Colour(
                calm, alarm, true, true, 0.5 / game::ConePalette::kPulseHz);
        }
    }
    return colours;
}

// WCAG relative luminance of an 8-bit sRGB colour.
double Luminance(const std::uint8_t* px) {
    double l = 0;
    const double weights[3] = {0.2126, 0.7152, 0.0722};
    for (int i = 0; i < 3; ++i) {
        const double c = px[i] / 255.0;
        l += weights[i] * (c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
    }
    return l;
}

double Contrast(double a, double b) {
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

}  // namespace

// A view cone must read on every chapter's floor: drawn as the game draws it (the main scene's
// sun and ambient light on the level's floor material, the cone's translucent unlit material
// over it), the calm cone has a luminance contrast of at least 1.5:1 with the bare floor and
// the alarmed (red) one at least 3:1.
TEST(ViewConeDisplay, ReadsOverEveryShippedFloor) {
    const auto floors = ShippedFloors();
    const auto colours = GuardConeColours();
    ASSERT_GE(floors.size(), 5u);
    ASSERT_GE(colours.size(), 20u);
    for (const auto& [floorName, level] : floors) {
        SCOPED_TRACE(floorName + " (level " + std::to_string(level) + ")");
        LevelGame g(level);
        Renderer& renderer = g.rt.Get<Renderer>();
        if (!renderer.OpenWindow({64, 64, true, "cones"})) GTEST_SKIP() << "no display";
        std::shared_ptr<Material> floor = Resources::Load<Material>("Materials/" + floorName);
        ASSERT_TRUE(floor);

        // A patch of that floor seen from straight above, alone, and a cone's quad over it.
        SceneObject* stage = SceneObject::Create("Stage");
        stage->GetTransform()->SetPosition({0, -50, 0});
        auto* patch = SceneObject::Create("Floor", stage->GetTransform());
        patch->GetTransform()->SetLocalScale({20, 1, 20});
        patch->AddComponent<MeshFilter>()->mesh = primitives::Plane();
        patch->AddComponent<MeshRenderer>()->sharedMaterials = {floor};
        auto* coneObject = SceneObject::Create("Cone", stage->GetTransform());
        coneObject->GetTransform()->SetLocalPosition({0, 0.02f, 0});
        coneObject->GetTransform()->SetLocalScale({20, 1, 20});
        coneObject->AddComponent<MeshFilter>()->mesh = primitives::Plane();
        auto* cone = coneObject->AddComponent<MeshRenderer>();
        cone->castShadows = false;
        auto coneMaterial = Resources::Load<Material>("Materials/ViewCone")->Clone();
        cone->sharedMaterials = {coneMaterial};
        for (Camera* other : FindObjectsOfType<Camera>()) other->SetEnabled(false);
        auto* eye = SceneObject::Create("Eye", stage->GetTransform());
        eye->GetTransform()->SetLocalPosition({0, 8, 0});
        eye->GetTransform()->SetEulerAngles({90, 0, 0});
        auto* camera = eye->AddComponent<Camera>();
        camera->drawOnlyUnder = stage->GetTransform();

        auto centre = [&] {
            g.rt.Step(kDt);
            int w = 0, h = 0;
            const auto px = renderer.ReadPixels(w, h);
            const size_t i = (static_cast<size_t>(h / 2) * w + w / 2) * 4;
            return Luminance(&px[i]);
        };
        cone->SetEnabled(false);
        const double bare = centre();
        cone->SetEnabled(true);
        for (const auto& [guard, colour] : colours) {
            coneMaterial->SetColor("_Color", colour);
            const double contrast = Contrast(centre(), bare);
            const bool alarm = guard.find("colorSeePlayer") != std::string::npos;
            EXPECT_GE(contrast, alarm ? 3.0 : 1.5) << guard;
            std::printf("%s on %s: %.2f:1\n", guard.c_str(), floorName.c_str(), contrast);
        }
    }
}
