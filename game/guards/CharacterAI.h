#pragma once

// Turns a Character into a guard. It sits next to the guard's Character, its NavAgent (which
// walks) and its BehaviorTree (which decides). It keeps the list of characters the guard's
// field of view currently sees, lands the guard's blow on its victim at the hit moment of the
// animation, turns the body towards its movement (or its victim while hitting), hides the view
// cone while the guard carries something and colours the cone while the guard is chasing.

#include <memory>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Animator;
class AudioClip;
class BehaviorTree;
class MeshRenderer;
class NavAgent;
class Transform;
}  // namespace engine

namespace game {

class AnimatorEventReceiver;
class Character;
class FieldOfViewVisualization;
class HoldableObject;
class Holder;

class CharacterAI : public engine::Behaviour {
public:
    // Name of the tree variable holding the character to hit.
    static constexpr const char* kVictimVariable = "Victim";
    // Name of the tree variable holding the loose object to carry back.
    static constexpr const char* kReturnObjectVariable = "ReturnObject";

    // Per-frame turning factor; also the agent's rotation speed.
    float rotationSpeed = 360;
    // Playback speed of the hit animation ("HitSpeed").
    float hitSpeed = 2;
    // Planar reach of a blow.
    float hitDistance = 2;
    // The strike distance: a chasing guard comes this near its victim, stops and strikes from
    // there, and backs off to it from a victim that came nearer (one that walked into it), so
    // that it never stands inside the victim.
    float hitStopDistance = 0.8f;
    float patrolSpeed = 5;
    // Carry at the character's own move speed rather than holdSpeed.
    bool holdSpeedEqualMoveSpeed = true;
    float holdSpeed = 5;
    engine::Ref<AnimatorEventReceiver> eventReceiver;
    engine::Ref<FieldOfViewVisualization> fieldOfViewVisualization;
    // The cone's colours, hunting (a deep red) and calm (a dark indigo): translucent and darker
    // than every chapter's floor, so that both read on each (the cone contrast test measures
    // them over the shipped floors).
    engine::Color colorSeePlayer{0.52f, 0.04f, 0.03f, 0.88f};
    engine::Color colorNotSeePlayer{0.2f, 0.16f, 0.45f, 0.45f};
    engine::Ref<engine::BehaviorTree> behaviourTree;
    // Replaced in Awake by the renderer on the field of view's object.
    engine::Ref<engine::MeshRenderer> visualizationRenderer;
    std::shared_ptr<engine::AudioClip> hitSound;

    engine::NavAgent* GetAgent() const;
    Character* GetCharacter() const;
    // Characters inside the view cone now, in order of arrival; never the guard's own.
    const std::vector<engine::Ref<Character>>& SeeCharactersList() const { return seeCharacters_; }
    // A blow has started and its hit moment has not come yet.
    bool IsHitting() const { return isHitting_; }
    // The victim of the blow in progress (also after a blow that missed); none once it landed.
    Character* CachedTarget() const;
    // The speed while carrying an object.
    float HoldSpeed() const;
    bool HoldSpeedNotEqualMoveSpeed() const { return !holdSpeedEqualMoveSpeed; }
    // The chase task is among the tree's running tasks.
    bool IsChasing() const;

    // Starts a blow on the tree's "Victim"; ignored while one is in progress or without victim.
    void Hit();
    // The hit moment: lands the blow when the victim is within hitDistance on the ground plane.
    void HitInvoke();

    void Reflect(engine::FieldVisitor& v) override;
    void Awake() override;
    void OnDestroy() override;
    // Colours the cone.
    void Update() override;
    // Turns the body.
    void LateUpdate() override;

private:
    void OnHold(HoldableObject* object);
    void OnRelease(HoldableObject* object);
    void OnAddTarget(engine::Transform* target);
    void OnRemoveTarget(engine::Transform* target);
    Holder* OwnHolder() const;
    engine::Animator* OwnAnimator() const;

    engine::Ref<engine::NavAgent> agent_;
    engine::Ref<Character> character_;
    std::vector<engine::Ref<Character>> seeCharacters_;
    bool isHitting_ = false;
    engine::Ref<Character> cachedTarget_;
    engine::Ref<Holder> holder_;
    engine::Ref<engine::Animator> animator_;
};

}  // namespace game
