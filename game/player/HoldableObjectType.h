#pragma once

#include <memory>

#include "engine/core/Asset.h"

namespace engine {
class Sprite;
}

namespace game {

// A kind of holdable object: the key of mission steps and places. Compared by identity; its
// name appears only in diagnostics.
class HoldableObjectType : public engine::Asset {
public:
    std::shared_ptr<engine::Sprite> icon;  // shown by the mission display

    void Reflect(engine::FieldVisitor& v) override;
};

}  // namespace game
