// tiptoe-icons: draws the shop's pictures. Each catalogue entry's icon is the character rig
// wearing that entry, rendered offscreen with the game's own renderer from the entry's
// cameraOffset towards its cameraLookOffset, on a transparent background. The interface
// shapes (rounded panels, the coin, the lock, ...) are drawn here pixel by pixel.
//
//   xvfb-run -a tiptoe-icons --assets assets

// The renderer keeps its PNG writer to itself; this tool has its own copy.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "game/shop/ScinController.h"
#include "game/shop/ShopItemScriptable.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {

// Makes two sets of PNG files: flat interface shapes painted on a Canvas, and pictures of the rig
// read back from the renderer. A shape is a function giving the signed distance to its outline, so
// shapes are combined with plain arithmetic: min joins two, abs turns an outline into a ring, and
// a large added number cuts a part away. main draws the shapes and placeholder icons first, then
// starts the engine, dresses the rig for each catalogue entry, runs a frame and turns the magenta
// background transparent.
struct Canvas {
    int w, h;
    std::vector<float> rgba;  // premultiplied-free, 0..1
    // Starts fully transparent. The cast makes the product a size_t before it can overflow an int.
    Canvas(int w_, int h_) : w(w_), h(h_), rgba(static_cast<size_t>(w_) * h_ * 4, 0) {}
    // Paints `color` with coverage from `shape` (signed distance in pixels, negative inside).
    void Fill(const std::function<float(float, float)>& shape, const float color[4]) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Samples the middle of the pixel, so a shape centred on 64 in a canvas of 128
                // comes out symmetric.
                const float d = shape(x + 0.5f, y + 0.5f);
                // Gives an edge one pixel wide: a distance of -0.5 covers fully, 0 covers half and
                // 0.5 not at all.
                const float cover = std::clamp(0.5f - d, 0.f, 1.f) * color[3];
                if (cover <= 0) continue;
                float* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
                // Lays the colour over what is there, with colours kept unmultiplied, hence the
                // division by the new alpha. White at half coverage over opaque gold gives alpha 1
                // and a blue of 0.5 + 0.18 * 0.5 = 0.59.
                const float a = cover + p[3] * (1 - cover);
                for (int c = 0; c < 3; ++c)
                    p[c] = a > 0 ? (color[c] * cover + p[c] * p[3] * (1 - cover)) / a : 0;
                // Stored last, because the colour loop still needs the old alpha.
                p[3] = a;
            }
    }
    bool Write(const std::string& file) const {
        std::vector<unsigned char> bytes(rgba.size());
        for (size_t i = 0; i < rgba.size(); ++i)
            bytes[i] = static_cast<unsigned char>(std::lround(std::clamp(rgba[i], 0.f, 1.f) * 255));
        return stbi_write_png(file.c_str(), w, h, 4, bytes.data(), w * 4) != 0;
    }
};

// The centre is cx, cy; hw and hh are half sizes that include the rounding, and r is the corner
// radius. For the 62 by 62 box with radius 26 around (64, 64), the point (126, 64) gives qx = 26
// and qy = -36, so 26 + 0 - 26 = 0: right on the edge. The centre gives -62.
float RoundBox(float x, float y, float cx, float cy, float hw, float hh, float r) {
    const float qx = std::abs(x - cx) - hw + r, qy = std::abs(y - cy) - hh + r;
    return std::hypot(std::max(qx, 0.f), std::max(qy, 0.f)) + std::min(std::max(qx, qy), 0.f) - r;
}
float Circle(float x, float y, float cx, float cy, float r) {
    return std::hypot(x - cx, y - cy) - r;
}
float Segment(float x, float y, float ax, float ay, float bx, float by, float r) {
    const float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    // The nearest place on the line, held between the two ends, which makes the ends round. The
    // ends must differ, or this divides by zero.
    const float t = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.f, 1.f);
    return std::hypot(px - dx * t, py - dy * t) - r;
}

// Negative inside the triangle a, b, c (in either winding).
float Triangle(float x, float y, float ax, float ay, float bx, float by, float cx, float cy) {
    // Signed distance to the line through p and q; the largest of the three decides. In the play
    // triangle of Video.png, the point (60, 64) is about -15.9 from both slanted sides and -10
    // from the upright one, so the result is -10: inside, 10 pixels from the nearest side.
    auto edge = [&](float px, float py, float qx, float qy) {
        const float ex = qx - px, ey = qy - py, l = std::hypot(ex, ey);
        return ((x - px) * ey - (y - py) * ex) / l;
    };
    const float sign = ((bx - ax) * (cy - ay) - (by - ay) * (cx - ax)) > 0 ? 1.f : -1.f;
    return sign * std::max({edge(ax, ay, bx, by), edge(bx, by, cx, cy), edge(cx, cy, ax, ay)}) *
           (sign > 0 ? 1.f : 1.f);
}

// Each block paints its pictures back to front, as later fills cover earlier ones. A picture that
// cannot be written is reported and the next one is still drawn.
void DrawInterface(const fs::path& dir) {
    const float white[4] = {1, 1, 1, 1}, gold[4] = {1, 0.78f, 0.18f, 1},
                rim[4] = {0.86f, 0.55f, 0.08f, 1}, shine[4] = {1, 0.93f, 0.6f, 1},
                dark[4] = {0.2f, 0.2f, 0.26f, 1};
    auto save = [&](const Canvas& c, const char* name) {
        if (!c.Write((dir / name).string()))
            std::fprintf(stderr, "tiptoe-icons: cannot write %s\n", name);
    };
    {  // panels and buttons are tinted in the interface, so they are white
        Canvas c(128, 128);
        // Half sizes of 62 in a canvas of 128 leave a margin of 2 pixels, so the soft edge is not
        // cut off.
        c.Fill([](float x, float y) { return RoundBox(x, y, 64, 64, 62, 62, 26); }, white);
        save(c, "Round.png");
        Canvas p(384, 128);
        p.Fill([](float x, float y) { return RoundBox(x, y, 192, 64, 190, 62, 60); }, white);
        save(p, "Pill.png");
        Canvas t(256, 160);  // a tab: rounded on top, square at the bottom
        t.Fill(
            [](float x, float y) {
                // The second box has square corners and spans y from 100 to 160, which fills in
                // the rounded bottom corners of the first.
                return std::min(RoundBox(x, y, 128, 80, 126, 78, 34),
                                RoundBox(x, y, 128, 130, 126, 30, 0));
            },
            white);
        save(t, "Tab.png");
    }
    {
        Canvas c(128, 128);
        c.Fill([](float x, float y) { return Circle(x, y, 64, 64, 60); }, rim);
        // Smaller than the rim and 4 pixels higher, so the rim shows 2 pixels at the top and 10 at
        // the bottom, which gives the coin its thickness.
        c.Fill([](float x, float y) { return Circle(x, y, 64, 60, 54); }, gold);
        // The distance to the circle's outline less 5 makes a ring 10 pixels wide, between radius
        // 33 and 43.
        c.Fill([](float x, float y) { return std::abs(Circle(x, y, 64, 60, 38)) - 5; }, rim);
        c.Fill([](float x, float y) { return RoundBox(x, y, 64, 60, 7, 22, 4); }, rim);
        c.Fill([](float x, float y) { return Circle(x, y, 44, 36, 10); }, shine);
        save(c, "Coin.png");
    }
    {
        Canvas c(128, 128);
        c.Fill(
            [](float x, float y) {
                // A ring between radius 18 and 34, with what lies below y = 56 cut off: adding 100
                // puts the distance far beyond the half pixel at which coverage ends.
                return std::abs(Circle(x, y, 64, 52, 26)) - 8 + (y > 56 ? 100.f : 0.f);
            },
            white);
        c.Fill(
            [](float x, float y) {
                // The same cutting leaves two upright strips, 18 to 34 pixels to either side of x
                // = 64, as wide as the ring above and in line with its ends.
                return RoundBox(x, y, 64, 52, 34, 40, 0) + (y < 52 ? 100.f : 0.f) +
                       std::max(0.f, std::abs(x - 64) - 34) + (std::abs(x - 64) < 18 ? 100.f : 0.f);
            },
            white);
        c.Fill([](float x, float y) { return RoundBox(x, y, 64, 84, 42, 32, 10); }, white);
        c.Fill(
            [](float x, float y) {
                // A round hole joined with a slot below it, painted last so that the dark colour
                // lies on the white body.
                return std::min(Circle(x, y, 64, 78, 9), RoundBox(x, y, 64, 92, 4, 12, 3));
            },
            dark);
        save(c, "Lock.png");
    }
    {
        Canvas c(128, 128);
        c.Fill([](float x, float y) { return RoundBox(x, y, 64, 64, 58, 44, 14); }, white);
        c.Fill([](float x, float y) { return Triangle(x, y, 50, 40, 92, 64, 50, 88); }, dark);
        save(c, "Video.png");
    }
    {
        Canvas c(128, 128);
        c.Fill(
            [](float x, float y) {
                return std::min(Segment(x, y, 30, 30, 98, 98, 11),
                                Segment(x, y, 98, 30, 30, 98, 11));
            },
            white);
        save(c, "Close.png");
        Canvas k(128, 128);
        k.Fill(
            [](float x, float y) {
                // Both strokes share the point (52, 94), and their round ends make the bend
                // smooth.
                return std::min(Segment(x, y, 24, 66, 52, 94, 12),
                                Segment(x, y, 52, 94, 104, 36, 12));
            },
            white);
        save(k, "Check.png");
        Canvas q(128, 128);  // a die for the random unlock
        q.Fill([](float x, float y) { return RoundBox(x, y, 64, 64, 54, 54, 18); }, white);
        for (auto [px, py] :
             std::vector<std::pair<float, float>>{{40, 40}, {88, 40}, {64, 64}, {40, 88}, {88, 88}})
            q.Fill([px, py](float x, float y) { return Circle(x, y, px, py, 10); }, dark);
        save(q, "Dice.png");
    }
}

}  // namespace

// Returns 1 when there is no window to draw with, no rig or an icon that cannot be written; icons
// finished before that stay on disk.
int main(int argc, char** argv) {
    CLI::App app{"Draws the shop's icons and interface pictures"};
    std::string assets = "assets";
    int size = 256;
    app.add_option("--assets", assets, "resources root")->check(CLI::ExistingDirectory);
    app.add_option("--size", size, "icon size in pixels")->check(CLI::Range(32, 1024));
    CLI11_PARSE(app, argc, argv);

    const fs::path spriteDir = fs::path(assets) / "Sprites" / "Shop";
    // Creates the parent folders too, so spriteDir exists for the icons below.
    fs::create_directories(spriteDir / "UI");
    DrawInterface(spriteDir / "UI");
    // Entries name their icons; a first run has none yet, so each starts as an empty picture.
    for (const auto& entry : fs::directory_iterator(fs::path(assets) / "Shop")) {
        const fs::path icon = spriteDir / (entry.path().stem().string() + ".png");
        // One transparent pixel. Icons already there are left alone until their new picture is
        // ready. This has to happen before the catalogue is loaded below.
        if (!fs::exists(icon)) Canvas(1, 1).Write(icon.string());
    }

    Runtime runtime({.assetsDir = assets});
    auto& renderer = runtime.Get<Renderer>();
    // Even a hidden window needs a display. Its size is the size of the icons.
    if (!renderer.OpenWindow({.width = size, .height = size, .hidden = true})) {
        std::fprintf(stderr, "tiptoe-icons: no display to draw with (try xvfb-run)\n");
        return 1;
    }
    SceneObject* camObject = SceneObject::Create("Camera");
    auto* camera = camObject->AddComponent<Camera>();
    // Magenta serves as the key colour that is made transparent after rendering, so the rig itself
    // must not use it.
    camera->backgroundColor = {1, 0, 1, 1};
    camera->fieldOfView = 30;
    camera->nearClipPlane = 0.05f;
    SceneObject* sun = SceneObject::Create("Sun");
    sun->AddComponent<Light>()->intensity = 1.0f;
    sun->GetTransform()->SetEulerAngles({40, 150, 0});
    auto rigTemplate = Resources::Load<SceneObject>("Characters/PlayerRig");
    // Covers both a template that cannot be loaded and one that cannot be instantiated, with the
    // same message.
    SceneObject* rig = rigTemplate ? Instantiate(rigTemplate) : nullptr;
    if (!rig) {
        std::fprintf(stderr, "tiptoe-icons: %s/Characters/PlayerRig is missing\n", assets.c_str());
        return 1;
    }
    runtime.Step(1.f / 60);
    int written = 0;
    const auto catalogue = Resources::LoadAll<game::ShopItemScriptable>("Shop");
    // Returns null when a category has no default entry, and that null is passed on to SetScin.
    // The pointer is borrowed from `catalogue`, which outlives the loop.
    auto defaultOf = [&](const std::string& scinType) -> game::ShopItemScriptable* {
        for (auto& item : catalogue)
            if (item->isDefault && item->scinType == scinType) return item.get();
        return nullptr;
    };
    for (auto& item : catalogue) {
        // Only this entry's category changes; the others show their default looks.
        for (auto* controller : rig->GetComponentsInChildren<game::ScinController>(true))
            controller->SetScin(controller->scinType == item->scinType
                                    ? item.get()
                                    : defaultOf(controller->scinType),
                                true);
        // The position must be set before LookAt, which turns the camera from where it stands.
        camObject->GetTransform()->SetPosition(item->cameraOffset);
        camObject->GetTransform()->LookAt(item->cameraLookOffset);
        // Renders a frame with the new clothes and camera; reading the pixels before it would give
        // the previous entry's picture.
        runtime.Step(1.f / 60);
        int w = 0, h = 0;
        std::vector<std::uint8_t> pixels = renderer.ReadPixels(w, h);
        for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
            // The limits leave room for small deviations from (255, 0, 255). A blended edge pixel
            // such as (200, 60, 200) is kept, while rig colours inside the limits would be cleared
            // too.
            const bool background = pixels[i] > 240 && pixels[i + 1] < 20 && pixels[i + 2] > 240;
            // Colour is cleared along with alpha, so no magenta is left to bleed in when the icon
            // is scaled.
            if (background) pixels[i] = pixels[i + 1] = pixels[i + 2] = pixels[i + 3] = 0;
        }
        const fs::path icon = spriteDir / (item->GetName() + ".png");
        // An empty read is treated as a failure before the writer is given a null buffer. The last
        // argument is the length of a row in bytes, 4 per pixel.
        if (pixels.empty() ||
            !stbi_write_png(icon.string().c_str(), w, h, 4, pixels.data(), w * 4)) {
            std::fprintf(stderr, "tiptoe-icons: cannot write %s\n", icon.string().c_str());
            return 1;
        }
        ++written;
    }
    std::printf("tiptoe-icons: %d icons and the interface pictures in %s\n", written,
                spriteDir.string().c_str());
    return 0;
}
