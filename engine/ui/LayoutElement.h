#pragma once

// Sizes that layout groups read from their children. Graphics with a natural size (text, a
// sprite) report it; a LayoutElement overrides any of them for its object (-1 leaves a value
// to the others).

#include "engine/core/Component.h"

namespace engine {

class SceneObject;

class ILayoutElement {
public:
    virtual ~ILayoutElement() = default;
    virtual float MinWidth() const { return 0; }
    virtual float PreferredWidth() const { return 0; }
    virtual float FlexibleWidth() const { return 0; }
    virtual float MinHeight() const { return 0; }
    virtual float PreferredHeight() const { return 0; }
    virtual float FlexibleHeight() const { return 0; }
    // Called before the widths are read, and before the heights are read.
    virtual void CalculateLayoutInputHorizontal() {}
    virtual void CalculateLayoutInputVertical() {}
    // A higher priority wins where both give a value; -1 from a higher one means "not mine".
    virtual int LayoutPriority() const { return 0; }
};

// What the layout sees of one child.
struct LayoutSizes {
    float min = 0, preferred = 0, flexible = 0;
};

// Combines the layout elements of an object for one axis (0 width, 1 height).
LayoutSizes GetLayoutSizes(const SceneObject* object, int axis);

class LayoutElement : public Behaviour, public ILayoutElement {
public:
    float MinWidth() const override { return minWidth; }
    float PreferredWidth() const override { return preferredWidth; }
    float FlexibleWidth() const override { return flexibleWidth; }
    float MinHeight() const override { return minHeight; }
    float PreferredHeight() const override { return preferredHeight; }
    float FlexibleHeight() const override { return flexibleHeight; }
    int LayoutPriority() const override { return layoutPriority; }
    void Reflect(FieldVisitor& v) override;

    bool ignoreLayout = false;  // the parent's group leaves this child alone
    float minWidth = -1, minHeight = -1;
    float preferredWidth = -1, preferredHeight = -1;
    float flexibleWidth = -1, flexibleHeight = -1;
    int layoutPriority = 1;
};

}  // namespace engine
