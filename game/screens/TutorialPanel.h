#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reaction.h"

namespace game {

// The introduction shown on the first start, until the player has once reached its end; the
// stored "TutorialWasShown" remembers that. In its first frame it raises either
// "OnTutorialStart" (show it) or "OnTutorialFinish" (skip it).
class TutorialPanel : public engine::Behaviour {
public:
    engine::Reaction onShowOnce;
    bool showAlways = false;

    // The end has been reached: stores "TutorialWasShown" = 1.
    void ActivateContinue();
    // Raises "OnTutorialFinish".
    void Continue();

    void Reflect(engine::FieldVisitor& v) override;
    void Start() override;
};

}  // namespace game
