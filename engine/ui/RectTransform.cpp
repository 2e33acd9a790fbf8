/*
 * Works out a rectangle from its anchors, pivot and sizeDelta against its parent's rectangle, and
 * keeps the Transform's position and anchoredPosition in step. Sizes flow down from the parent and
 * never depend on a sync; positions go through SyncWithin, which first takes in a move made on the
 * Transform, then writes the place back. Reads of a place on screen sync the whole chain of
 * parents first, since the matrices are built from the Transforms above too.
 */
#include "engine/ui/RectTransform.h"

#include <cmath>

#include "engine/core/Reflection.h"
#include "engine/core/Transform.h"

namespace engine {

namespace {
// Transform positions are floats in pixels and canvas units; anything below this is noise.
constexpr float kMoveEpsilon = 1e-4f;
}  // namespace

// Looks at the direct parent only: a plain object in between ends the chain, and what lies below
// it gets an empty parent rectangle.
RectTransform* RectTransform::ParentRect() const {
    Transform* t = GetTransform();
    Transform* p = t ? t->Parent() : nullptr;
    return p ? p->GetComponent<RectTransform>() : nullptr;
}

Rect RectTransform::ParentLocalRect() const {
    if (isCanvasRoot_) return {};
    RectTransform* p = ParentRect();
    return p ? p->GetRect() : Rect{};
}

Rect RectTransform::SyncChain() const {
    // Each rectangle depends only on the sizes and anchors above it, never on a sync, so one
    // walk down gives every parent rectangle the syncs need (syncing each from the top of the
    // chain would work its whole chain out again).
    const RectTransform* p = ParentRect();
    const Rect above = p ? p->SyncChain() : Rect{};
    const Rect within = isCanvasRoot_ ? Rect{} : above;
    SyncWithin(within);
    return RectWithin(within);
}

Rect RectTransform::GetRect() const {
    return RectWithin(ParentLocalRect());
}

// The result is in local space with the pivot at the origin. With anchors 0 to 1, a parent 800
// wide, sizeDelta -20 and pivot 0.5, the width is 780 and x runs from -390 to 390.
Rect RectTransform::RectWithin(const Rect& parent) const {
    Vector2 size = (anchorMax - anchorMin) * parent.Size() + sizeDelta;
    return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

// The point anchoredPosition counts from, in the parent's local space. It does not depend on
// sizeDelta, so a resize leaves the pivot in place.
Vector2 RectTransform::ReferencePoint(const Rect& parent) const {
    Vector2 anchor = anchorMin + (anchorMax - anchorMin) * pivot;
    return parent.Min() + parent.Size() * anchor;
}

void RectTransform::Sync() const {
    if (isCanvasRoot_) return;
    SyncWithin(ParentLocalRect());
}

void RectTransform::SyncHierarchy(SceneObject* root) {
    // `parent` is the rectangle ParentLocalRect would give the objects directly below `o`.
    // Switched-off screens are left as they are: every read of a rectangle's place on screen
    // syncs its chain first, and the first layout after they are switched on places them.
    auto visit = [](SceneObject* o, const Rect& parent, auto&& self) -> void {
        if (!o->ActiveInHierarchy()) return;
        Rect own{};
        if (auto* rt = o->GetComponent<RectTransform>()) {
            const Rect within = rt->isCanvasRoot_ ? Rect{} : parent;
            rt->SyncWithin(within);
            own = rt->RectWithin(within);
        }
        for (size_t i = 0; i < o->Children().size(); ++i) self(o->Children()[i].get(), own, self);
    };
    const RectTransform* rt = root->GetComponent<RectTransform>();
    visit(root, rt ? rt->ParentLocalRect() : Rect{}, visit);
}

void RectTransform::SyncWithin(const Rect& parent) const {
    Transform* t = GetTransform();
    if (!t || isCanvasRoot_) return;
    Vector2 ref = ReferencePoint(parent);
    Vector3 local = t->LocalPosition();
    auto* self = const_cast<RectTransform*>(this);
    // A Transform moved since the last sync wins over anchoredPosition: with the reference at 100
    // and 120 written last, a move to 150 makes anchoredPosition 50. Before the first sync there
    // is no last place to compare with, so anchoredPosition decides.
    if (synced_ && (std::abs(local.x - lastLocal_.x) > kMoveEpsilon ||
                    std::abs(local.y - lastLocal_.y) > kMoveEpsilon))
        self->anchoredPosition = Vector2{local.x, local.y} - ref;
    Vector2 p = ref + anchoredPosition;
    t->SetLocalPosition({p.x, p.y, local.z});
    lastLocal_ = p;
    synced_ = true;
}

Vector2 RectTransform::AnchoredPosition() const {
    Sync();
    return anchoredPosition;
}

void RectTransform::SetAnchoredPosition(const Vector2& p) {
    // Takes in a pending Transform move first; otherwise the sync below would read that move back
    // over p.
    Sync();
    anchoredPosition = p;
    Sync();
}

void RectTransform::SetSizeDelta(const Vector2& s) {
    sizeDelta = s;
    Sync();
}

Vector2 RectTransform::OffsetMin() const {
    return AnchoredPosition() - sizeDelta * pivot;
}
Vector2 RectTransform::OffsetMax() const {
    return AnchoredPosition() + sizeDelta * (Vector2{1, 1} - pivot);
}

// Moves the lower left corner and keeps the upper right. Width 100, pivot 0.5, position 0: setting
// -50 to -30 gives width 80 and position 10, so the right edge stays at 50.
void RectTransform::SetOffsetMin(const Vector2& v) {
    Vector2 offset = v - OffsetMin();
    sizeDelta -= offset;
    SetAnchoredPosition(anchoredPosition + offset * (Vector2{1, 1} - pivot));
}

void RectTransform::SetOffsetMax(const Vector2& v) {
    Vector2 offset = v - OffsetMax();
    sizeDelta += offset;
    SetAnchoredPosition(anchoredPosition + offset * pivot);
}

void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
    Rect parent = ParentLocalRect();
    float span = (anchorMax[axis] - anchorMin[axis]) * parent.Size()[axis];
    // Anchors 0.25 to 0.75 in a parent 800 wide span 400, so a size of 500 needs a sizeDelta of
    // 100.
    sizeDelta[axis] = size - span;
    Sync();
}

std::array<Vector2, 4> RectTransform::WorldCorners() const {
    const Rect r = SyncChain();
    const Vector2 local[4] = {
        {r.xMin(), r.yMin()}, {r.xMin(), r.yMax()}, {r.xMax(), r.yMax()}, {r.xMax(), r.yMin()}};
    std::array<Vector2, 4> out;
    Transform* t = GetTransform();
    glm::mat4 m = t ? t->LocalToWorldMatrix() : glm::mat4(1);
    for (int i = 0; i < 4; ++i) {
        glm::vec4 w = m * glm::vec4(local[i].x, local[i].y, 0, 1);
        out[i] = {w.x, w.y};
    }
    return out;
}

Rect RectTransform::ScreenRect() const {
    auto c = WorldCorners();
    Vector2 lo = c[0], hi = c[0];
    // A rotated rectangle gives the upright box around its corners, larger than itself.
    for (const Vector2& p : c) lo = glm::min(lo, p), hi = glm::max(hi, p);
    return Rect::MinMax(lo, hi);
}

Vector2 RectTransform::ScreenToLocal(const Vector2& screen) const {
    SyncChain();
    Transform* t = GetTransform();
    if (!t) return screen;
    glm::vec4 l = t->WorldToLocalMatrix() * glm::vec4(screen.x, screen.y, 0, 1);
    return {l.x, l.y};
}

bool RectTransform::ContainsScreenPoint(const Vector2& screen) const {
    // Tested in local space, so rotation is respected, unlike with ScreenRect.
    return GetRect().Contains(ScreenToLocal(screen));
}

void RectTransform::Reflect(FieldVisitor& v) {
    Component::Reflect(v);
    v("anchorMin", anchorMin);
    v("anchorMax", anchorMax);
    v("pivot", pivot);
    v("anchoredPosition", anchoredPosition);
    v("sizeDelta", sizeDelta);
}

TIPTOE_COMPONENT(RectTransform);

}  // namespace engine
