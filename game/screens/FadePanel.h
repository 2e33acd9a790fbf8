#pragma once

#include <string>

#include "engine/anim/IAnimationEventReceiver.h"
#include "engine/core/Component.h"
#include "engine/core/Reaction.h"

namespace game {

// Relays the fade animations of a panel to its reactions: the clips call OnFadeIn when the
// panel has faded in and OnFadeOut when it has faded out (animation events of those names).
class FadePanel : public engine::Behaviour, public engine::IAnimationEventReceiver {
public:
    engine::Reaction onFadeIn;
    engine::Reaction onFadeOut;

    void OnFadeIn() { onFadeIn.Invoke(); }
    void OnFadeOut() { onFadeOut.Invoke(); }

    void OnAnimationEvent(const std::string& name) override;
    void Reflect(engine::FieldVisitor& v) override;
};

}  // namespace game
