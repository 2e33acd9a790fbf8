#include "game/player/CharacterMover.h"

#include "game/player/Character.h"

namespace game {

Character* CharacterMover::GetCharacter() const {
    return character_.Get();
}

void CharacterMover::OnEnable() {
    OnActivate();
    character_ = GetComponent<Character>();
    FollowLock();
}

void CharacterMover::OnDisable() {
    OnDisactivate();
}

void CharacterMover::FollowLock() {
    // Once per character: the listeners outlive the disabled mover (the allow listener is what
    // enables it again), so adding them at every enable would stack them up.
    Character* character = character_.Get();
    if (!character || following_.Get() == character) return;
    following_ = character;
    character->IsCanMove.onAllow.Add({[this] { SetEnabled(true); }, this});
    character->IsCanMove.onDisallow.Add({[this] { SetEnabled(false); }, this});
}

}  // namespace game
