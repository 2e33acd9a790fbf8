/*
 * Steps one setting through its choices and keeps a label in line with it. Next only changes the
 * setting and never touches the label; Update polls the text table's version and the setting's
 * value each frame and rebuilds the text when either differs from what it last saw. That way a
 * change made elsewhere reaches the label too.
 */
#include "game/screens/SettingChoice.h"

#include <algorithm>

#include "engine/core/Reaction.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextTable.h"
#include "game/core/PlayerSettings.h"

namespace game {

TIPTOE_COMPONENT(SettingChoice);
TIPTOE_METHOD(SettingChoice, Next);

void SettingChoice::Reflect(engine::FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("setting", setting);
    v("valueText", valueText);
}

void SettingChoice::Awake() {
    if (auto* button = GetComponent<engine::Button>())
        button->onClickListeners.Add({this, &SettingChoice::Next});
}

void SettingChoice::Next() {
    engine::TextTable* table = engine::TextTable::Current();
    PlayerSettings* settings = PlayerSettings::Current();
    if (!table || !settings) return;
    switch (setting) {
        case Setting::Language: {
            const auto& all = table->Languages();
            auto it = std::find(all.begin(), all.end(), table->Language());
            // The end test comes first because it + 1 must not be formed past the end. With three
            // languages the third leads back to the first, as does a current language that is not
            // in the list.
            const bool last = it == all.end() || it + 1 == all.end();
            table->SetLanguage(last ? all.front() : *(it + 1));
            break;
        }
        case Setting::TextSize:
            settings->NextTextSize();
            break;
        case Setting::HapticsStrength:
            settings->NextHapticsStrength();
            break;
    }
}

std::string SettingChoice::ValueShown() const {
    engine::TextTable* table = engine::TextTable::Current();
    PlayerSettings* settings = PlayerSettings::Current();
    if (!table || !settings) return "";
    switch (setting) {
        case Setting::Language:
            return table->Get("language.name");
        case Setting::TextSize:
            return table->Format("settings.percent", {std::to_string(settings->TextSize())});
        case Setting::HapticsStrength: {
            const int s = settings->HapticsStrength();
            // 100 is the middle strength: 99 reads as light, 101 as strong.
            return table->Get(s < 100   ? "settings.haptics.light"
                              : s > 100 ? "settings.haptics.strong"
                                        : "settings.haptics.normal");
        }
    }
    return "";
}

void SettingChoice::Update() {
    // The label changes only with the language or the setting: a frame without a change
    // builds no text.
    engine::TextTable* table = engine::TextTable::Current();
    PlayerSettings* settings = PlayerSettings::Current();
    if (!table || !settings) return;
    // The language has no number of its own here and relies on the table's version. Since
    // seenValue_ starts at -1, the 0 still differs on the first pass and the label gets built.
    const int value = setting == Setting::TextSize          ? settings->TextSize()
                      : setting == Setting::HapticsStrength ? settings->HapticsStrength()
                                                            : 0;
    // An empty text does not count as shown, so it is tried again on the next frame.
    if (table->Version() == seenVersion_ && value == seenValue_ && !shown_.empty()) return;
    seenVersion_ = table->Version();
    seenValue_ = value;
    shown_ = ValueShown();
    if (valueText) valueText->SetText(shown_);
}

}  // namespace game
