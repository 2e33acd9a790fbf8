#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Reflection.h"

namespace engine {
class Text;
}

namespace game {

// A button of the settings panel that steps through the choices of one setting (the language,
// the text size, the vibration strength) and shows the choice in force, whoever changed it.
// The language is shown by its own name ("Deutsch", "日本語"), so a player who cannot read the
// current language still finds theirs.
class SettingChoice : public engine::Behaviour {
public:
    enum class Setting { Language, TextSize, HapticsStrength };

    Setting setting = Setting::Language;
    engine::Ref<engine::Text> valueText;

    void Next();
    // The text that shows the choice in force.
    std::string ValueShown() const;

    void Reflect(engine::FieldVisitor& v) override;
    // Listens to the button on its object.
    void Awake() override;
    void Update() override;

private:
    std::string shown_;
    unsigned seenVersion_ = 0;
    int seenValue_ = -1;
};

}  // namespace game

TIPTOE_ENUM(game::SettingChoice::Setting, {"Language", 0}, {"TextSize", 1}, {"HapticsStrength", 2})
