#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class RectTransform;
}

namespace game {

// Vertical insets of a screen's content panel. The panel sits inside the toolkit's SafeArea,
// which already keeps it clear of a tall phone's notch and home bar, so normally its own top
// and bottom insets are 0. In debug mode it cuts a notch ("monobrow") of its own off the top, a
// fraction of the screen height, to check a layout on a desktop window. A panel can take its
// figures from another one (a bottom bar mirrors the top bar's inset, inverted).
class AdaptIphoneX : public engine::Behaviour {
public:
    engine::Ref<AdaptIphoneX> getInfoFrom;
    bool inverseInformer = true;
    float monoBrov = 0;  // fraction of the screen height
    engine::Ref<engine::RectTransform> rect;
    bool isDebug = false;

    void Adapt();

    void Reflect(engine::FieldVisitor& v) override;
    void Awake() override { isDebug = false; }
    void Start() override { Adapt(); }
};

}  // namespace game
