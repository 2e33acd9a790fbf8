#include "game/screens/AdaptIphoneX.h"

#include "engine/core/Reaction.h"
#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace game {

TIPTOE_COMPONENT(AdaptIphoneX);
TIPTOE_METHOD(AdaptIphoneX, Adapt);

void AdaptIphoneX::Reflect(engine::FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("getInfoFrom", getInfoFrom);
    v("inverseInformer", inverseInformer);
    v("monoBrov", monoBrov);
    v("rect", rect);
    v("isDebug", isDebug);
}

// Offsets are in canvas units, so the screen height is taken in those units too: the height of
// the canvas's root rectangle. A raw pixel count would cut twice as much on a 2x screen.
static float ScreenHeightInCanvasUnits(const engine::SceneObject* object) {
    auto* canvas = object->GetComponentInParent<engine::Canvas>();
    engine::RectTransform* root = canvas ? canvas->GetRectTransform() : nullptr;
    return root ? root->Size().y : 0.f;
}

void AdaptIphoneX::Adapt() {
    if (getInfoFrom) {
        monoBrov = getInfoFrom->monoBrov * (inverseInformer ? -1.f : 1.f);
        isDebug = getInfoFrom->isDebug;
    }
    rect = GetComponent<engine::RectTransform>();
    if (!rect) return;
    if (isDebug) {
        engine::Vector2 max = rect->OffsetMax();
        rect->SetOffsetMax({max.x, monoBrov * -ScreenHeightInCanvasUnits(GetSceneObject())});
        return;
    }
    const engine::Vector2 min = rect->OffsetMin(), max = rect->OffsetMax();
    rect->SetOffsetMin({min.x, 0});
    rect->SetOffsetMax({max.x, 0});
}

}  // namespace game
