/*
 * Moves a content rectangle under a viewport by changing its anchored position, with both
 * rectangles compared in the viewport's own space. A drag records its start, then places the
 * content at that start plus the pointer's travel. LateUpdate measures the speed while the drag
 * lasts and spends it as a glide afterwards. Drags and glides both end in Clamp, which holds the
 * content to the viewport's edges.
 */
#include "engine/ui/ScrollRect.h"

#include <cmath>

#include "engine/core/Reflection.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {
// Content bounds in the viewport's own space (content is a child of the viewport).
Rect ContentBounds(const RectTransform* content) {
    // GetRect is relative to the content's pivot, so adding the local position moves it into the
    // viewport's space. Scale and rotation are not applied.
    Rect r = content->GetRect();
    Vector3 p = content->GetTransform()->LocalPosition();
    return {r.x + p.x, r.y + p.y, r.width, r.height};
}
}  // namespace

RectTransform* ScrollRect::Viewport() const {
    return viewport ? viewport.Get() : GetComponent<RectTransform>();
}

float ScrollRect::Hidden(int axis) const {
    RectTransform* vp = Viewport();
    if (!content || !vp) return 0;
    // Callers sync first because ContentBounds reads the Transform, which must agree with the
    // anchored position.
    content->Sync();
    return content->GetRect().Size()[axis] - vp->GetRect().Size()[axis];
}

Vector2 ScrollRect::NormalizedPosition() const {
    RectTransform* vp = Viewport();
    if (!content || !vp) return {0, 0};
    content->Sync();
    Rect c = ContentBounds(content.Get()), v = vp->GetRect();
    Vector2 out{0, 0};
    for (int axis = 0; axis < 2; ++axis) {
        float hidden = c.Size()[axis] - v.Size()[axis];
        // Nearly equal sizes would divide by almost zero, so the answer snaps to 0 or 1.
        // Otherwise, with the viewport's bottom at -100, the content's at -400 and 300 hidden, the
        // result is 300 / 300 = 1, the top.
        if (std::abs(hidden) < 1e-4f)
            out[axis] = v.Min()[axis] > c.Min()[axis] ? 1.f : 0.f;
        else
            out[axis] = (v.Min()[axis] - c.Min()[axis]) / hidden;
    }
    return out;
}

void ScrollRect::SetNormalizedPosition(const Vector2& p) {
    RectTransform* vp = Viewport();
    if (!content || !vp) return;
    content->Sync();
    Rect c = ContentBounds(content.Get()), v = vp->GetRect();
    Vector2 pos = content->anchoredPosition;
    for (int axis = 0; axis < 2; ++axis) {
        float hidden = std::max(0.f, c.Size()[axis] - v.Size()[axis]);
        float wantMin = v.Min()[axis] - math::Clamp01(p[axis]) * hidden;
        pos[axis] += wantMin - c.Min()[axis];
    }
    content->SetAnchoredPosition(pos);
    // Without this, a jump made during a drag would be measured as speed by the next LateUpdate.
    lastContentPos_ = pos;
}

void ScrollRect::SetVerticalNormalizedPosition(float v) {
    SetNormalizedPosition({NormalizedPosition().x, v});
}

void ScrollRect::SetHorizontalNormalizedPosition(float h) {
    SetNormalizedPosition({h, NormalizedPosition().y});
}

void ScrollRect::Clamp() {
    RectTransform* vp = Viewport();
    if (!content || !vp) return;
    Rect c = ContentBounds(content.Get()), v = vp->GetRect();
    Vector2 pos = content->anchoredPosition;
    for (int axis = 0; axis < 2; ++axis) {
        float hidden = c.Size()[axis] - v.Size()[axis];
        float shift = 0;
        if (hidden <= 0) {
            // Short content rests at the top (and at the left).
            shift = axis == 1 ? v.yMax() - c.yMax() : v.xMin() - c.xMin();
        } else if (c.Min()[axis] > v.Min()[axis]) {
            shift = v.Min()[axis] - c.Min()[axis];
        } else if (c.Max()[axis] < v.Max()[axis]) {
            shift = v.Max()[axis] - c.Max()[axis];
        }
        // Only the axis that hit an edge loses its speed; the other glides on.
        if (shift != 0) pos[axis] += shift, velocity_[axis] = 0;
    }
    content->SetAnchoredPosition(pos);
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
    RectTransform* vp = Viewport();
    if (!content || !vp) return;
    dragging_ = true;
    velocity_ = {0, 0};
    dragStartContent_ = content->AnchoredPosition();
    // Measured in the viewport's space because the content's own space moves with the drag.
    dragStartPointer_ = vp->ScreenToLocal(e.position);
    lastContentPos_ = dragStartContent_;
}

void ScrollRect::OnDrag(PointerEventData& e) {
    RectTransform* vp = Viewport();
    if (!dragging_ || !content || !vp) return;
    // The travel counts from the start of the drag, so after pulling past an edge the pointer must
    // come back the same distance before the content moves again.
    Vector2 delta = vp->ScreenToLocal(e.position) - dragStartPointer_;
    if (!horizontal) delta.x = 0;
    if (!vertical) delta.y = 0;
    content->SetAnchoredPosition(dragStartContent_ + delta);
    Clamp();
}

void ScrollRect::OnEndDrag(PointerEventData&) {
    dragging_ = false;
}

void ScrollRect::LateUpdate() {
    if (!content) return;
    float dt = Time::UnscaledDeltaTime();
    Vector2 pos = content->AnchoredPosition();
    if (dragging_) {
        // A zero step would divide by zero. At 0.016 s the new speed gets a weight of 0.16, which
        // smooths uneven pointer movement.
        if (dt > 0)
            velocity_ = glm::mix(velocity_, (pos - lastContentPos_) / dt, std::min(1.f, dt * 10));
    } else if (inertia && glm::length(velocity_) > 1) {
        // The power makes the slowdown independent of frame rate: at 0.135, half a second leaves
        // about 0.37 of the speed.
        velocity_ *= std::pow(decelerationRate, dt);
        if (!horizontal) velocity_.x = 0;
        if (!vertical) velocity_.y = 0;
        content->SetAnchoredPosition(pos + velocity_ * dt);
        Clamp();
    } else {
        velocity_ = {0, 0};
    }
    lastContentPos_ = content->AnchoredPosition();
}

void ScrollRect::Reflect(FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("content", content);
    v("viewport", viewport);
    v("horizontal", horizontal);
    v("vertical", vertical);
    v("inertia", inertia);
    v("decelerationRate", decelerationRate);
}

TIPTOE_COMPONENT(ScrollRect);

}  // namespace engine
