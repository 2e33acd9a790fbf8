#pragma once

// The on-screen stick the player steers with. Floating: its base appears where the thumb lands
// inside the joystick's own rectangle (the touch area) and hides again on release. The knob
// follows the thumb up to handleRange canvas units from the base's centre; the outputs are the
// knob's deflection in -1..1, zero inside the dead zone, optionally limited to one axis and
// snapped to whole steps per axis.

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/ui/UIEvents.h"

namespace engine {

class RectTransform;
class Sprite;

class Joystick : public Behaviour,
                 public IPointerDownHandler,
                 public IDragHandler,
                 public IPointerUpHandler,
                 public IWorldTouchArea {
public:
    enum class AxisOptions { Both, Horizontal, Vertical };

    float Horizontal() const;
    float Vertical() const;
    Vector2 Direction() const { return {Horizontal(), Vertical()}; }
    bool IsHeld() const { return held_; }
    // Lets go of the stick (release, focus loss): outputs zero, base hidden.
    void Release();

    void OnPointerDown(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;

    void Reflect(FieldVisitor& v) override;
    void Awake() override;
    void OnDisable() override { Release(); }
    // A finger lifted while the app is in the background never reports its release.
    void OnApplicationFocus(bool hasFocus) override {
        if (!hasFocus) Release();
    }
    void OnApplicationPause(bool paused) override {
        if (paused) Release();
    }

    float handleRange = 100;  // canvas units from the base's centre to full deflection
    float deadZone = 0.1f;    // deflections shorter than this (0..1) give zero
    AxisOptions axisOptions = AxisOptions::Both;
    bool snapX = false;
    bool snapY = false;
    Ref<RectTransform> background;  // made (a round base) when not set
    Ref<RectTransform> handle;      // made (a round knob) when not set
    float backgroundSize = 260;     // sizes of the made base and knob, canvas units
    float handleSize = 120;

private:
    float Snap(float value, int axis) const;
    void MakeParts();

    Vector2 input_{0, 0};
    bool held_ = false;
};

// Round sprites drawn in code: a soft disc, and a disc with a ring, both white (tint them).
std::shared_ptr<Sprite> MakeDiscSprite(int size, float ringWidth, float innerAlpha);

}  // namespace engine

TIPTOE_ENUM(engine::Joystick::AxisOptions, {"Both", 0}, {"Horizontal", 1}, {"Vertical", 2})
