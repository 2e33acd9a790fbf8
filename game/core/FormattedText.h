#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Reaction.h"

namespace engine {
class Text;
}

namespace game {

// A text label built from a format text with numbered placeholders ("Level {0}"). The format
// is a key of the language table when formatKey is set (then it follows the language), and the
// plural form of that key for the number in values[pluralBy] when pluralBy names one. It
// refreshes when enabled, after every SetValue and when the language changes; a formatting
// error never escapes: the label then keeps its previous text.
class FormattedText : public engine::Behaviour {
public:
    struct AdditionalParametres {
        bool upperCase = false;
        void Reflect(engine::FieldVisitor& v);
    };

    engine::Ref<engine::Text> text;  // the label on the same object when not set
    std::string format = "{0}";
    std::string formatKey;  // a key of the language table, in place of format
    int pluralBy = -1;      // the value whose number picks the plural form of formatKey
    std::vector<std::string> values;
    std::vector<AdditionalParametres> additionalParametres;
    engine::Reaction onTextChanged;  // receives the new text

    // Only positions that exist in `values` (set up in the editor) can be set.
    void SetValue(int index, const std::string& value);
    void SetValue(const std::string& value) { SetValue(0, value); }
    void Refresh();

    // The format in force: formatKey's text (or plural form) in the current language, else
    // format.
    std::string CurrentFormat() const;

    void Reflect(engine::FieldVisitor& v) override;
    void OnEnable() override { Refresh(); }
    // Refreshes when the language changed.
    void Update() override;

private:
    unsigned languageVersion_ = 0;
};

}  // namespace game
