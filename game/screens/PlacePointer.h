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
// screen's edge points the way to it, with the step's icon beside it. It sits on a UI object
// that covers the canvas and makes its arrow and icon as children when it wakes; neither
// takes taps.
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

    float edgeMargin = 80;  // canvas units from the screen's edge to the arrow's centre
    float arrowSize = 96;
    float iconSize = 72;
    engine::Color arrowColor{1, 0.92f, 0.2f, 1};

private:
    static constexpr int kDirections = 16;
    HoldableObject* NearestOpenPlace() const;
    void Hide();
    void MakeParts();

    engine::Ref<engine::RectTransform> arrow_, icon_;
    engine::Ref<HoldableObject> target_;
    engine::Vector2 arrowScreen_{0, 0};
    std::array<std::shared_ptr<engine::Sprite>, kDirections> sprites_;
};

}  // namespace game
