#pragma once

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace game {

class ShopItemScriptable;

// One alternative look of a character (an outfit, a hat): the object shown while the catalogue
// entry `item` is worn.
class ScinElement : public engine::Behaviour {
public:
    std::shared_ptr<ShopItemScriptable> item;

    void Reflect(engine::FieldVisitor& v) override;
};

}  // namespace game
