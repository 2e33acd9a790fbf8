/*
 * Dims a page's tab through the alpha of its canvas group.
 */
#include "game/shop/ShopPageButton.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"

namespace game {

TIPTOE_COMPONENT(ShopPageButton);

void ShopPageButton::Reflect(engine::FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("button", button);
    v("group", group);
    v("inactiveAlpha", inactiveAlpha);
}

void ShopPageButton::SetActive(bool isActive) {
    // Looked up once and then kept; with neither a group nor a button the call changes nothing.
    if (!group && button) group = button->GetComponent<engine::CanvasGroup>();
    if (group) group->alpha = isActive ? 1.f : inactiveAlpha;
}

}  // namespace game
