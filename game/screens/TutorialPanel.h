#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reaction.h"
#include "game/core/ModalPause.h"

namespace game {

// The introduction shown on the first start, until the player has once reached its end; the
// stored "TutorialWasShown" remembers that. In its first frame it raises either
// "OnTutorialStart" (show it) or "OnTutorialFinish" (skip it). While it is shown the game
// stands still, so nobody is caught or shot behind the card.
class TutorialPanel : public engine::Behaviour {
public:
    engine::Reaction onShowOnce;
    bool showAlways = false;

    // The end has been reached: stores "TutorialWasShown" = 1.
    void ActivateContinue();
    // Raises "OnTutorialFinish" and lets the game run again.
    void Continue();

    void Reflect(engine::FieldVisitor& v) override;
    void Start() override;
    void OnDestroy() override;

private:
    ModalPause pause_{this};
};

}  // namespace game
