#pragma once

// A scroll view: its content (a child rectangle larger than the viewport) is dragged inside
// the viewport and may glide on after a flick. Positions are also set in code through the
// normalised position (0 bottom .. 1 top vertically, 0 left .. 1 right horizontally).

#include "engine/core/Component.h"
#include "engine/ui/UIEvents.h"

namespace engine {

class RectTransform;

class ScrollRect : public Behaviour,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler {
public:
    Vector2 NormalizedPosition() const;
    void SetNormalizedPosition(const Vector2& p);
    float VerticalNormalizedPosition() const { return NormalizedPosition().y; }
    void SetVerticalNormalizedPosition(float v);
    float HorizontalNormalizedPosition() const { return NormalizedPosition().x; }
    void SetHorizontalNormalizedPosition(float v);
    Vector2 Velocity() const { return velocity_; }
    void StopMovement() { velocity_ = {0, 0}; }
    RectTransform* Viewport() const;

    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;

    void Reflect(FieldVisitor& v) override;
    void LateUpdate() override;

    Ref<RectTransform> content;
    Ref<RectTransform> viewport;  // the own rectangle when not set
    bool horizontal = false;
    bool vertical = true;
    bool inertia = true;
    float decelerationRate = 0.135f;  // share of the speed kept after one second

private:
    // How far the content can move along an axis (content size beyond the viewport).
    float Hidden(int axis) const;
    void Clamp();

    Vector2 velocity_{0, 0};
    Vector2 dragStartContent_{0, 0};
    Vector2 dragStartPointer_{0, 0};
    Vector2 lastContentPos_{0, 0};
    bool dragging_ = false;
};

}  // namespace engine
