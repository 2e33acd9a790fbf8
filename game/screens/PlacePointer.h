#pragma once

#include <array>
#include <memory>

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {
class RectTransform;
class Sprite;
}  // namespace engine

namespace game {

class HoldableObject;

// While the nearest open place of the current mission step is off the screen, an arrow at the
// screen's edge points the way to it, on a dark round backdrop that keeps it readable over
// any floor, with the step's icon beside it. It sits on a UI object that covers the canvas and
// makes its backdrop, arrow and icon as children when it wakes; none takes taps.
class PlacePointer : public engine::Behaviour {
public:
    bool IsShown() const;
    HoldableObject* Target() const { return target_.Get(); }
    // Centre of the arrow in screen pixels (origin bottom left).
    engine::Vector2 ArrowScreenPosition() const { return arrowScreen_; }

    void Reflect(engine::FieldVisitor& v) override;
    void Awake() override;
    // After the camera has followed the player, so the arrow matches the drawn frame.
    void LateUpdate() override;

    float edgeMargin = 96;  // canvas units from the screen's edge to the arrow's centre
    // The arrow's square; its head is 82 % of it long: over 48 px on a 540-wide screen.
    float arrowSize = 136;
    float backdropSize = 160;
    float iconSize = 72;
    engine::Color arrowColor{1, 0.92f, 0.2f, 1};
    engine::Color backdropColor{0.08f, 0.1f, 0.18f, 0.75f};

private:
    static constexpr int kDirections = 16;
    HoldableObject* NearestOpenPlace() const;
    void Hide();
    void MakeParts();

    engine::Ref<engine::RectTransform> backdrop_, arrow_, icon_;
    engine::Ref<HoldableObject> target_;
    engine::Vector2 arrowScreen_{0, 0};
    std::array<std::shared_ptr<engine::Sprite>, kDirections> sprites_;
};

}  // namespace game
