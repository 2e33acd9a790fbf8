#pragma once

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Reflection.h"

namespace engine {
class Image;
class RectTransform;
}  // namespace engine

namespace game {

// A switch of the options panel for one of the audio manager's three settings: a tap flips the
// setting (stored at once by the audio manager), and the switch always shows the setting as it
// stands, whoever changed it.
class AudioSwitchToggle : public engine::Behaviour {
public:
    enum class Setting { Sounds, Music, Vibration };

    Setting setting = Setting::Sounds;
    engine::Ref<engine::Image> track;         // tinted onColor or offColor
    engine::Ref<engine::RectTransform> knob;  // slides to the right when on
    float knobTravel = 40;                    // canvas units either side of the centre
    engine::Color onColor{0.36f, 0.78f, 0.45f, 1};
    engine::Color offColor{0.55f, 0.58f, 0.64f, 1};

    virtual bool IsOn() const;
    virtual void Flip();

    void Reflect(engine::FieldVisitor& v) override;
    // Listens to the button on its object.
    void Awake() override;
    void Update() override;
};

}  // namespace game

TIPTOE_ENUM(game::AudioSwitchToggle::Setting, {"Sounds", 0}, {"Music", 1}, {"Vibration", 2})
