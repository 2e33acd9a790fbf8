#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Reaction.h"

namespace engine {
class Text;
}

namespace game {

// A text label built from a format text with numbered placeholders ("Level {0}"). It refreshes
// when enabled and after every SetValue; a formatting error never escapes: the label then keeps
// its previous text.
class FormattedText : public engine::Behaviour {
public:
    struct AdditionalParametres {
        bool upperCase = false;
        void Reflect(engine::FieldVisitor& v);
    };

    engine::Ref<engine::Text> text;  // the label on the same object when not set
    std::string format = "{0}";
    std::vector<std::string> values;
    std::vector<AdditionalParametres> additionalParametres;
    engine::Reaction onTextChanged;  // receives the new text

    // Only positions that exist in `values` (set up in the editor) can be set.
    void SetValue(int index, const std::string& value);
    void SetValue(const std::string& value) { SetValue(0, value); }
    void Refresh();

    void Reflect(engine::FieldVisitor& v) override;
    void OnEnable() override { Refresh(); }
};

}  // namespace game
