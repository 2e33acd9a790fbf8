#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class SceneObject;
}

namespace game {

// The pause screen. When the window loses focus or the phone sends the app to the background,
// game time stops (the engine's pause) and this panel appears; the game stays paused after the
// app returns until the player taps resume, so nobody comes back to a chase already lost.
class PausePanel : public engine::Behaviour {
public:
    engine::Ref<engine::SceneObject> panel;  // shown while paused by the application

    // The resume button: takes back the held pause and hides the panel.
    void Resume();

    void Reflect(engine::FieldVisitor& v) override;
    // Asks the engine to hold the pause on return and listens to its flips.
    void Awake() override;
    void OnDestroy() override;

private:
    void OnPauseChanged(bool paused);

    int listenerToken_ = 0;
};

}  // namespace game
