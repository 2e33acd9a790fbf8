/*
 * Places a marker around its own object in the direction the character moves, at a distance set by
 * the ratio of measured speed to current MoveSpeed().
 */
#include "game/player/CharacterDirectionShower.h"

#include <algorithm>

#include "engine/core/Math.h"
#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "game/player/Character.h"

namespace game {

TIPTOE_COMPONENT(CharacterDirectionShower);
TIPTOE_REQUIRED_REFERENCES(CharacterDirectionShower, "character", "dirTarget");

void CharacterDirectionShower::Reflect(engine::FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("character", character);
    v("dirTarget", dirTarget);
    v("minRadius", minRadius);
    v("maxRadius", maxRadius);
    v("useLerp", useLerp);
    v("lerpSpeed", lerpSpeed);
}

void CharacterDirectionShower::LateUpdate() {
    if (!character || !dirTarget) return;
    engine::Vector3 v = character->TimeScaledVelocity();
    float m = engine::math::Magnitude(v);
    float s = character->MoveSpeed();
    // A character that cannot move at all shows the marker at full reach when it is pushed.
    float t = s > 0 ? m / s : (m > 0 ? 1.f : 0.f);
    // With radii 1 and 3, a speed of 2.5 out of 5 gives t = 0.5 and a reach of 2.
    float r = engine::math::LerpFloat(minRadius, maxRadius, t);
    engine::Vector3 offset = engine::math::Normalized(v) * r;
    offset.y = 0;
    engine::Vector3 own = GetTransform()->Position();
    engine::Vector3 p = own + offset;
    // The blend share is capped at 1 so a long frame cannot overshoot: lerpSpeed 5 and 0.3 s give
    // 1.5, used as 1.
    if (useLerp)
        dirTarget->SetPosition(engine::math::LerpVector(
            dirTarget->Position(), p, std::min(1.f, engine::Time::DeltaTime() * lerpSpeed)));
    else
        dirTarget->SetPosition(p);
    // Tests where the marker really is, so a blended marker stays visible until it has drifted
    // back in.
    dirTarget->GetSceneObject()->SetActive(engine::math::Distance(own, dirTarget->Position()) >
                                           minRadius * 0.9f);
}

}  // namespace game
