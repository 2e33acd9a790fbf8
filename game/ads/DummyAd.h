#pragma once

// A placeholder advert: an overlay with an optional countdown label and a close button. Closing
// it reports whether the countdown had run out (true also when there was none). The countdown
// runs on unscaled time, so it also ends over a paused game; while it is shown the game stands
// still behind it.

#include "engine/core/Component.h"
#include "engine/core/Delegate.h"
#include "engine/core/Reaction.h"
#include "engine/core/Ref.h"
#include "game/core/ModalPause.h"

namespace engine {
class Text;
}

namespace game {

class DummyAd : public engine::Behaviour {
public:
    // Shows the overlay for a countdown of t seconds (none when t <= 0).
    void Show(float t);
    // The overlay's close button.
    void Close();

    void Reflect(engine::FieldVisitor& v) override;
    void Update() override;

    float timer = 0;
    engine::Ref<engine::Text> lblTimer;
    engine::Reaction onClose;                     // configured in the template; gets the bool
    engine::CallbackList<bool> onCloseListeners;  // code-side, after onClose's calls

    void OnDisable() override;

private:
    bool counting_ = false;
    ModalPause pause_{this};
};

}  // namespace game
