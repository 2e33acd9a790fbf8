#pragma once

// The root of a screen of user interface: it scales a reference resolution (portrait 1080 x
// 1920 by default) to the window and is drawn over the 3D view. Canvas units are reference
// pixels; the canvas's Transform maps them to screen pixels, so world positions of UI objects
// are screen pixels with the origin at the bottom left.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflection.h"

namespace engine {

class RectTransform;

class Canvas : public Behaviour {
public:
    enum class ScaleMode {
        MatchWidthOrHeight,  // blend of the width and height ratios by matchWidthOrHeight
        Shrink,              // the smaller ratio: the whole reference area fits the window
        Expand,              // the larger ratio: the reference area covers the window
    };

    // Screen pixels per canvas unit for a window of this size.
    float ScaleFor(int screenWidth, int screenHeight) const;
    float ScaleFactor() const { return scaleFactor_; }
    // Sizes the root rectangle and places the canvas over a window of this size.
    void Refresh(int screenWidth, int screenHeight);
    RectTransform* GetRectTransform() const;

    void Reflect(FieldVisitor& v) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    Vector2 referenceResolution{1080, 1920};
    ScaleMode screenMatchMode = ScaleMode::Shrink;
    float matchWidthOrHeight = 0;  // 0 width, 1 height (MatchWidthOrHeight only)
    int sortOrder = 0;             // higher canvases draw on top and take taps first

private:
    float scaleFactor_ = 1;
};

}  // namespace engine

TIPTOE_ENUM(engine::Canvas::ScaleMode, {"MatchWidthOrHeight", 0}, {"Shrink", 1}, {"Expand", 2})
