#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace engine {
class Button;
class CanvasGroup;
}  // namespace engine

namespace game {

// The tab that shows one shop page; dimmed while its page is hidden.
class ShopPageButton : public engine::Behaviour {
public:
    engine::Ref<engine::Button> button;
    engine::Ref<engine::CanvasGroup> group;  // the button's own when not set
    float inactiveAlpha = 0.5f;

    void SetActive(bool isActive);
    void Reflect(engine::FieldVisitor& v) override;
};

}  // namespace game
