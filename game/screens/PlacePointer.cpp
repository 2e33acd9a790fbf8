/*
 * Points an arrow at the edge of the view towards the nearest place of the current step that is
 * still open. Each LateUpdate picks that place from the level's missions and projects it through
 * the main camera. If the point lies in the uncovered part of the view, all parts are hidden;
 * otherwise it is moved along the line from the view's centre onto an inset border, where the
 * backdrop and arrow are put. The parts are built once, and the arrow's direction comes from
 * choosing a pre-drawn sprite, not from turning the object. Positions stay in screen pixels until
 * they are divided by the canvas scale.
 */
#include "game/screens/PlacePointer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/FollowCamera.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/RectTransform.h"
#include "game/level/GameController.h"
#include "game/player/Character.h"
#include "game/player/CharacterMover.h"
#include "game/player/HoldableObject.h"
#include "game/player/HoldableObjectType.h"

namespace game {

using engine::Vector2;
using engine::Vector3;

namespace {

constexpr float kPi = 3.14159265f;

// A white arrowhead pointing along `angle` (radians, 0 = right, counter-clockwise), with one
// pixel of soft edge; tinted by its image.
std::shared_ptr<engine::Sprite> MakeArrowSprite(int size, float angle) {
    std::vector<std::uint8_t> px(static_cast<size_t>(size) * size * 4);
    const float r = size * 0.5f;
    const Vector2 dir{std::cos(angle), std::sin(angle)}, side{-dir.y, dir.x};
    // The head in its own frame, filling most of its square: tip at 0.95 r ahead, barbs
    // 0.7 r back and 0.85 r aside, a notch at 0.25 r back.
    auto inside = [&](Vector2 p) {
        // Both measures are fractions of r, `a` along the arrow and `s` to either side of it, so
        // the shape is the same at any sprite size.
        const float a = glm::dot(p, dir) / r, s = std::abs(glm::dot(p, side)) / r;
        if (a > 0.95f || a < -0.7f) return 0.f;
        // The half-width shrinks evenly towards the tip: at a = -0.7 it is 1.65 / 1.65 * 0.85 =
        // 0.85, at a = 0.95 it is 0.
        const float edge = (0.95f - a) / 1.65f * 0.85f - s;   // distance inside the slanted sides
        // On the axis (s = 0) this cuts off what lies behind a = -0.25; at s = 0.85 the limit has
        // moved back to a = -0.7, where the barbs end.
        const float notch = a + 0.25f + s * (0.45f / 0.85f);  // in front of the notch
        // Times r turns the fraction into about a pixel count, so opacity climbs from 0 to 1 over
        // roughly the first pixel inside the outline.
        return std::clamp(std::min(edge, notch) * r, 0.f, 1.f);
    };
    // Images are drawn with texture rows bottom-up (row 0 is the top of the picture).
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Samples at the pixel's centre and turns y upwards: with size 64, row 0 gives y =
            // 31.5, the top of the picture.
            const float a = inside({x + 0.5f - r, r - (y + 0.5f)});
            std::uint8_t* p = &px[(static_cast<size_t>(y) * size + x) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = static_cast<std::uint8_t>(std::lround(255 * a));
        }
    auto tex = engine::Texture::FromPixels(size, size, std::move(px));
    return engine::Sprite::Create(tex, {0, 0, float(size), float(size)});
}

// Anchoring to the parent's lower left corner gives anchored positions the same origin as screen
// pixels. The part starts switched off, so nothing shows before LateUpdate has placed it.
engine::RectTransform* MakePart(const char* name, engine::Transform* parent, float size) {
    engine::SceneObject* o = engine::SceneObject::Create(name, parent);
    auto* rt = o->AddComponent<engine::RectTransform>();
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->pivot = {0.5f, 0.5f};
    rt->sizeDelta = {size, size};
    o->AddComponent<engine::Image>()->raycastTarget = false;
    o->SetActive(false);
    return rt;
}

}  // namespace

// The arrow stands for the whole pointer: the backdrop is switched together with it, while the
// icon may be off when the place has none.
bool PlacePointer::IsShown() const {
    return arrow_ && arrow_->GetSceneObject()->ActiveSelf();
}

void PlacePointer::Awake() {
    MakeParts();
}

// Does its work once; arrow_ is the guard and is made last. The sizes and the backdrop's colour
// are read only here, while arrowColor is read again on each frame that shows the arrow.
void PlacePointer::MakeParts() {
    if (arrow_) return;
    for (int i = 0; i < kDirections; ++i)
        sprites_[i] = MakeArrowSprite(64, 2 * kPi * float(i) / kDirections);
    icon_ = MakePart("Icon", GetTransform(), iconSize);
    backdrop_ = MakePart("Backdrop", GetTransform(), backdropSize);  // drawn under the arrow
    auto* disc = backdrop_->GetSceneObject()->GetComponent<engine::Image>();
    disc->sprite = engine::MakeDiscSprite(128, 0, 1);
    disc->color = backdropColor;
    arrow_ = MakePart("Arrow", GetTransform(), arrowSize);
    arrow_->GetSceneObject()->GetComponent<engine::Image>()->color = arrowColor;
}

void PlacePointer::Hide() {
    target_ = nullptr;
    for (engine::RectTransform* part : {backdrop_.Get(), arrow_.Get(), icon_.Get()})
        if (part) part->GetSceneObject()->SetActive(false);
}

// Returns null when no level is loaded, the game has finished, or there is no player, step or open
// place. On equal distances the first one found wins.
HoldableObject* PlacePointer::NearestOpenPlace() const {
    GameController* gc = GameController::Instance();
    if (!gc || !gc->IsLevelLoaded || gc->GameState == GameController::GameStateType::GameFinish)
        return nullptr;
    Character* player =
        gc->CurrentCharacterMover ? gc->CurrentCharacterMover->GetCharacter() : nullptr;
    auto step = gc->GetCurrentStep();
    if (!player || !step) return nullptr;
    const Vector3 from = player->GetTransform()->Position();
    HoldableObject* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    for (const auto& entry : gc->MissionDict) {
        if (entry.type != step) continue;
        for (const auto& ref : entry.places) {
            HoldableObject* place = ref.Get();
            // A place counts as open while it exists, is not installed and is active in the scene.
            if (!place || place->IsInstalled() || !place->GetSceneObject()->ActiveInHierarchy())
                continue;
            Vector3 d = place->GetTransform()->Position() - from;
            // Height is left out, so only the distance across the floor counts. The squared
            // distance gives the same order without a root.
            d.y = 0;
            const float distance = glm::dot(d, d);
            if (distance < bestDistance) best = place, bestDistance = distance;
        }
    }
    return best;
}

void PlacePointer::LateUpdate() {
    MakeParts();
    engine::Camera* camera = engine::Camera::Main();
    auto* canvas = GetComponentInParent<engine::Canvas>();
    HoldableObject* place = camera && canvas ? NearestOpenPlace() : nullptr;
    if (!place) return Hide();

    const float scale = canvas->ScaleFactor() > 0 ? canvas->ScaleFactor() : 1;
    const Vector2 screen{float(camera->pixelWidth), float(camera->pixelHeight)};
    // What the heads-up display and the banner cover is not on screen for the player.
    Vector2 viewLo{0, 0}, viewHi = screen;
    if (auto* follow = camera->GetComponent<engine::FollowCamera>()) {
        // Each cover is limited to half the screen, so the lower bound cannot pass the upper one.
        // On a screen 1000 high with covers of 100 below and 200 above, the view runs from 100 to
        // 800 and its centre is at 450.
        viewLo.y = std::min(follow->coverBottom, screen.y * 0.5f);
        viewHi.y = std::max(screen.y - follow->coverTop, screen.y * 0.5f);
    }
    const Vector2 centre = (viewLo + viewHi) * 0.5f;
    const Vector3 projected = camera->WorldToScreenPoint(place->GetTransform()->Position());
    Vector2 p{projected.x, projected.y};
    // A point behind the camera projects mirrored, so it is reflected through the centre: with the
    // centre at 500, 700 becomes 300.
    if (projected.z < 0) p = centre - (p - centre);  // behind the camera: the other way
    const float margin = edgeMargin * scale;
    const Vector2 lo = viewLo + Vector2{margin, margin}, hi = viewHi - Vector2{margin, margin};
    // The depth test is needed because a reflected point can land inside the view although the
    // place is behind the camera.
    if (projected.z > 0 && p.x >= viewLo.x && p.y >= viewLo.y && p.x <= viewHi.x && p.y <= viewHi.y)
        return Hide();  // in view: the place shows itself
    Vector2 d = p - centre;
    // Without a direction there is nothing to point along, and normalizing a zero vector would
    // divide by zero.
    if (glm::dot(d, d) < 1e-6f) return Hide();
    // Where the line from the centre towards the place leaves the inset screen.
    float t = std::numeric_limits<float>::max();
    const Vector2 half = (hi - lo) * 0.5f;
    // The smaller factor belongs to the border reached first: half = (200, 400) and d = (400, 400)
    // give 0.5 and 1, so the arrow stops at (200, 200) from the centre. The check above leaves at
    // least one component large enough to set t.
    if (std::abs(d.x) > 1e-6f) t = std::min(t, half.x / std::abs(d.x));
    if (std::abs(d.y) > 1e-6f) t = std::min(t, half.y / std::abs(d.y));
    arrowScreen_ = centre + d * t;
    const Vector2 dir = glm::normalize(d);

    target_ = place;
    const float angle = std::atan2(dir.y, dir.x);
    // Rounds to the nearest of the 16 directions: straight down is -π/2, which gives -4 and, after
    // the wrap below, sprite 12, drawn at 270 degrees.
    int index = int(std::lround(angle / (2 * kPi) * kDirections)) % kDirections;
    if (index < 0) index += kDirections;
    auto* arrowImage = arrow_->GetSceneObject()->GetComponent<engine::Image>();
    arrowImage->sprite = sprites_[index];
    arrowImage->color = arrowColor;
    arrow_->SetAnchoredPosition(arrowScreen_ / scale);
    arrow_->GetSceneObject()->SetActive(true);
    backdrop_->SetAnchoredPosition(arrowScreen_ / scale);
    backdrop_->GetSceneObject()->SetActive(true);

    auto icon = place->holdableType ? place->holdableType->icon : nullptr;
    icon_->GetSceneObject()->SetActive(icon != nullptr);
    if (icon) {
        icon_->GetSceneObject()->GetComponent<engine::Image>()->sprite = icon;
        // Set back from the arrow towards the centre, so it stays on screen: with the default
        // sizes by 80 + 43.2 = 123.2 canvas units.
        icon_->SetAnchoredPosition(arrowScreen_ / scale -
                                   dir * (backdropSize * 0.5f + iconSize * 0.6f));
    }
}

void PlacePointer::Reflect(engine::FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("edgeMargin", edgeMargin);
    v("arrowSize", arrowSize);
    v("backdropSize", backdropSize);
    v("backdropColor", backdropColor);
    v("iconSize", iconSize);
    v("arrowColor", arrowColor);
}

TIPTOE_COMPONENT(PlacePointer);

}  // namespace game
