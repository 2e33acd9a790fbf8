#pragma once

// A marker in front of a character showing where it is heading: the faster it walks, the
// further out (from minRadius at a crawl to maxRadius at full speed); hidden when it comes
// closer than 0.9 * minRadius, so it disappears at a standstill.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Transform;
}

namespace game {

class Character;

class CharacterDirectionShower : public engine::Behaviour {
public:
    void Reflect(engine::FieldVisitor& v) override;
    // After every mover of the frame has run and the character has measured its velocity.
    void LateUpdate() override;

    engine::Ref<Character> character;
    engine::Ref<engine::Transform> dirTarget;
    float minRadius = 0;
    float maxRadius = 0;
    bool useLerp = false;
    float lerpSpeed = 5;
};

}  // namespace game
