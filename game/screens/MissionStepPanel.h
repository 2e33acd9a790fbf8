#pragma once

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/level/GameController.h"

namespace engine {
class AudioClip;
class Transform;
}  // namespace engine

namespace game {

class MissionStepIcon;

// The row of mission steps on the heads-up display, rebuilt for every loaded level: one icon per
// step, in step order. A finished icon plays the new-step sound at every refresh.
class MissionStepPanel : public engine::Behaviour {
public:
    engine::Ref<MissionStepIcon> missionStepIconTemplate;
    engine::Ref<engine::Transform> stepsContainer;
    std::shared_ptr<engine::AudioClip> newStepSound;

    void Init(const std::vector<GameController::MissionEntry>& missionDict);

    void Reflect(engine::FieldVisitor& v) override;
    // Builds the icons of a level loaded already, then follows every "OnLevelLoaded".
    void Awake() override;

private:
    void OnLevelLoaded();
    void PlayNewStepSound();
};

}  // namespace game
