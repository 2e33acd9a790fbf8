#pragma once

// A hinged door leaf with a rigid body. It swings freely when pushed, locks itself at either
// end of its hinge range while something still touches it, and unlocks once nothing does. A
// door may belong to a holdable object: while that object is carried or away, the leaf stands
// at its start pose, frozen, on the layer of ordinary objects; once the object is installed or
// put back by a guard it swings again. Every lock is a request of the door itself on IsCanOpen,
// so a door both blocked and carried away needs both releases.
//
// A door may also be a gate: with an activator set, the leaf is held shut while that activator
// is hidden (its places not all filled) and swings once it shows. While held shut, `lockedLook`
// (a bar across the frame that carries a navmesh cut, so nobody plans a way through) is shown.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/player/Forbidder.h"
#include "game/player/SavedTRSData.h"

namespace engine {
class Collider;
class HingeJoint;
class Rigidbody;
class SceneObject;
}  // namespace engine

namespace game {

class Activator;
class HoldableObject;

class Door : public engine::Behaviour {
public:
    static constexpr int kDoorLayer = 14;
    static constexpr int kLockedLayer = 11;  // the layer of ordinary holdable objects

    engine::Ref<HoldableObject> holdable;  // may be unset
    engine::Ref<engine::HingeJoint> joint;
    engine::Ref<engine::Rigidbody> rigid;
    engine::Ref<engine::Collider> collider;
    engine::Ref<Activator> activator;             // may be unset: then the door is no gate
    engine::Ref<engine::SceneObject> lockedLook;  // may be unset; shown while held shut

    // Allowed = the leaf may swing. Made at start.
    Forbidder IsCanOpen;
    // One entry per contact start, the first matching one removed per contact end.
    std::vector<engine::Ref<engine::SceneObject>> collidedSceneObjects;

    bool IsDoorBlock() const { return isDoorBlock; }
    // A gate whose activator has not fired yet.
    bool IsHeldShut() const { return isHeldShut; }
    // Setting true also puts the door on layer 14.
    void SetIsDoorBlock(bool value);
    // true: constraints cleared, layer 14; false: rotation frozen, layer 11.
    void SetActive(bool mode);

    void Reflect(engine::FieldVisitor& v) override;
    void Start() override;
    // Locks the leaf when it has reached a hinge end while touched.
    void Update() override;
    void OnCollisionEnter(const engine::Collision& collision) override;
    void OnCollisionExit(const engine::Collision& collision) override;

private:
    void OnHolableHold();
    void OnHolableWasInstalled();
    void SetHeldShut(bool shut);

    bool isDoorInstalled = true;
    bool isDoorBlock = false;
    bool isHeldShut = false;
    SavedTRSData startData;
};

}  // namespace game
