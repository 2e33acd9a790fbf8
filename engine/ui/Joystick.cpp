/*
 * Implements an on-screen stick that appears where the finger lands. Awake builds any missing
 * parts and hides the base; a press places and shows it, drags turn the finger's offset into a
 * vector of length at most 1, and release clears the vector and hides the base again. The axis
 * getters read that stored vector, optionally snapped to fixed directions. Dragging has no effect
 * unless a press came first.
 */
#include "engine/ui/Joystick.h"

#include <cmath>
#include <vector>

#include "engine/core/Reflection.h"
#include "engine/core/Transform.h"
#include "engine/render/Texture.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace engine {

// Alpha is the larger of the inner fill and the ring, times the edge fade. For size 256 and ring
// 10 the radius is 128: the ring rises between distances 117 and 118, and the edge falls to
// nothing between 126 and 127. A ring width of 0 gives a plain disc.
std::shared_ptr<Sprite> MakeDiscSprite(int size, float ringWidth, float innerAlpha) {
    std::vector<std::uint8_t> px(static_cast<size_t>(size) * size * 4);
    float r = size * 0.5f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            float d = std::hypot(x + 0.5f - r, y + 0.5f - r);
            float edge = math::Clamp01(r - 1 - d);  // one pixel of soft edge
            float a = innerAlpha;
            if (ringWidth > 0) a = std::max(a, math::Clamp01(d - (r - 1 - ringWidth)));
            std::uint8_t* p = &px[(static_cast<size_t>(y) * size + x) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = static_cast<std::uint8_t>(std::lround(255 * a * edge));
        }
    }
    auto tex = Texture::FromPixels(size, size, std::move(px));
    return Sprite::Create(tex, {0, 0, static_cast<float>(size), static_cast<float>(size)});
}

namespace {
RectTransform* MakePart(const char* name, Transform* parent, float size,
                        const std::shared_ptr<Sprite>& sprite, const Color& color) {
    SceneObject* o = SceneObject::Create(name, parent);
    auto* rt = o->AddComponent<RectTransform>();
    rt->sizeDelta = {size, size};
    auto* img = o->AddComponent<Image>();
    img->sprite = sprite;
    img->color = color;
    // The parts take no taps, so touches reach the graphic on the joystick's own object.
    img->raycastTarget = false;
    return rt;
}
}  // namespace

void Joystick::MakeParts() {
    auto* area = GetComponent<RectTransform>();
    if (!area) area = GetSceneObject()->AddComponent<RectTransform>();
    // The touch area takes taps through an invisible graphic of its own.
    if (!GetComponent<Graphic>()) GetSceneObject()->AddComponent<Graphic>()->color = Color::Clear();
    // Parts that are already assigned are kept, so a scene can supply its own.
    if (!background) {
        // The weak pointer lets joysticks share one sprite while any of them uses it, without
        // keeping it alive afterwards.
        static std::weak_ptr<Sprite> cache;
        auto sprite = cache.lock();
        if (!sprite) cache = sprite = MakeDiscSprite(256, 10, 0.25f);
        background = MakePart("Base", GetTransform(), backgroundSize, sprite, {1, 1, 1, 0.8f});
    }
    if (!handle) {
        static std::weak_ptr<Sprite> cache;
        auto sprite = cache.lock();
        if (!sprite) cache = sprite = MakeDiscSprite(128, 0, 1);
        // As a child of the base, the knob moves and hides with it.
        handle = MakePart("Knob", background->GetTransform(), handleSize, sprite, {1, 1, 1, 0.9f});
    }
}

void Joystick::Awake() {
    MakeParts();
    background->GetSceneObject()->SetActive(false);
}

float Joystick::Snap(float value, int axis) const {
    if (value == 0) return 0;
    // With a single axis allowed, only the sign matters.
    if (axisOptions != AxisOptions::Both) return value > 0 ? 1.f : -1.f;
    // Eight directions: within 22.5 degrees of an axis the other output is zero.
    float angle = math::Angle(Vector3{input_.x, input_.y, 0}, Vector3{0, 1, 0});
    // The angle is measured from straight up. An input of (0.5, 0.5) is at 45 degrees, so both
    // axes give 1; (0.9, 0.1) is near 84, so horizontal gives 1 and vertical 0.
    if (axis == 0) return (angle < 22.5f || angle > 157.5f) ? 0.f : (value > 0 ? 1.f : -1.f);
    if (angle < 67.5f) return 1;
    if (angle > 112.5f) return -1;
    return 0;
}

float Joystick::Horizontal() const {
    return snapX ? Snap(input_.x, 0) : input_.x;
}
float Joystick::Vertical() const {
    return snapY ? Snap(input_.y, 1) : input_.y;
}

void Joystick::OnPointerDown(PointerEventData& e) {
    auto* area = GetComponent<RectTransform>();
    if (!area || !background) return;
    Vector2 local = area->ScreenToLocal(e.position);
    // Centred anchors make the anchored position an offset from the middle of the area, which is
    // why the area's centre is subtracted next.
    background->anchorMin = background->anchorMax = {0.5f, 0.5f};
    background->SetAnchoredPosition(local - area->GetRect().Center());
    background->GetSceneObject()->SetActive(true);
    // Must be set before OnDrag is called below, which returns at once when the stick is not held.
    held_ = true;
    e.useDragThreshold = false;
    OnDrag(e);
}

void Joystick::OnDrag(PointerEventData& e) {
    auto* area = GetComponent<RectTransform>();
    if (!held_ || !area || !background || handleRange <= 0) return;
    Vector2 centre = area->GetRect().Center() + background->AnchoredPosition();
    Vector2 in = (area->ScreenToLocal(e.position) - centre) / handleRange;
    // The locked axis is cleared before the length is taken, so sideways movement neither shortens
    // the allowed axis nor lifts it out of the dead zone.
    if (axisOptions == AxisOptions::Horizontal) in.y = 0;
    if (axisOptions == AxisOptions::Vertical) in.x = 0;
    float m = glm::length(in);
    // Limits the knob to a circle: with a range of 50, a finger 100 to the right gives (2, 0), cut
    // to (1, 0), and the knob stops at 50.
    if (m > 1) in /= m;
    Vector2 knob = in * handleRange;
    // Inside the dead zone the knob still follows the finger while the output stays zero.
    input_ = m > deadZone ? in : Vector2{0, 0};
    if (handle) handle->SetAnchoredPosition(knob);
}

void Joystick::OnPointerUp(PointerEventData&) {
    Release();
}

// Can be called without a press, since it only resets state and checks both parts for null.
void Joystick::Release() {
    held_ = false;
    input_ = {0, 0};
    if (handle) handle->SetAnchoredPosition({0, 0});
    if (background) background->GetSceneObject()->SetActive(false);
}

void Joystick::Reflect(FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("handleRange", handleRange);
    v("deadZone", deadZone);
    v("axisOptions", axisOptions);
    v("snapX", snapX);
    v("snapY", snapY);
    v("background", background);
    v("handle", handle);
    v("backgroundSize", backgroundSize);
    v("handleSize", handleSize);
}

TIPTOE_COMPONENT(Joystick);

}  // namespace engine
