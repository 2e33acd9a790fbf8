#pragma once

// The rectangle of a user-interface object, placed relative to its parent's rectangle.
//
// It sits beside the object's Transform and drives it: the Transform's local position is the
// pivot's place in the parent's rectangle (in canvas units, relative to the parent's pivot), so
// world positions of UI objects are screen pixels (the Canvas maps its units to pixels). The
// anchored position stays the source of truth when the parent's size changes; code that moves
// the Transform directly (a flying coin, a tween) is honoured too: the next sync reads the
// anchored position back from the moved Transform.

#include <array>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/Rect.h"

namespace engine {

class RectTransform : public Component {
public:
    // The rectangle in the object's own space (canvas units, origin at the pivot).
    Rect GetRect() const;
    Vector2 Size() const { return GetRect().Size(); }
    // Axis-aligned bounds in screen pixels (origin bottom-left).
    Rect ScreenRect() const;
    // Corners in screen pixels: bottom-left, top-left, top-right, bottom-right.
    std::array<Vector2, 4> WorldCorners() const;
    // Screen pixel to the object's own space (canvas units relative to the pivot).
    Vector2 ScreenToLocal(const Vector2& screen) const;
    bool ContainsScreenPoint(const Vector2& screen) const;

    // Reads back a move of the Transform, then gives the anchored position.
    Vector2 AnchoredPosition() const;
    void SetAnchoredPosition(const Vector2& p);
    void SetSizeDelta(const Vector2& s);
    Vector2 OffsetMin() const;
    Vector2 OffsetMax() const;
    void SetOffsetMin(const Vector2& v);
    void SetOffsetMax(const Vector2& v);
    // Sets the size along one axis (0 x, 1 y) so that the rectangle is `size` long.
    void SetSizeWithCurrentAnchors(int axis, float size);

    // Writes the pivot's place into the Transform (reading back an outside move first).
    void Sync() const;
    // Syncs every RectTransform of the active part of a subtree, parents first, working each
    // rectangle out once from its parent's instead of climbing the parent chain for each.
    static void SyncHierarchy(SceneObject* root);

    RectTransform* ParentRect() const;

    void Reflect(FieldVisitor& v) override;
    void Awake() override { Sync(); }

    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition{0, 0};
    Vector2 sizeDelta{100, 100};

private:
    friend class Canvas;
    Vector2 ReferencePoint(const Rect& parent) const;
    Rect ParentLocalRect() const;
    // GetRect and Sync for a parent rectangle already known.
    Rect RectWithin(const Rect& parent) const;
    void SyncWithin(const Rect& parent) const;
    // Syncs every RectTransform from the top of the chain down to this one, so that world
    // matrices read afterwards are current, and gives this one's rectangle (GetRect).
    Rect SyncChain() const;

    mutable Vector2 lastLocal_{0, 0};
    mutable bool synced_ = false;
    // A Canvas gives its root rectangle a size of its own, ignoring the parent.
    bool isCanvasRoot_ = false;
};

}  // namespace engine
