#pragma once

#include "engine/core/Component.h"

namespace game {

// Plays the audio manager's button click on every click of the button on its object; silent
// when the scene has no audio manager.
class ButtonSound : public engine::Behaviour {
public:
    void Awake() override;

private:
    void OnClick();
};

}  // namespace game
