#include "game/core/FormattedText.h"

#include <cctype>

#include "engine/core/Reflection.h"
#include "engine/ui/Text.h"
#include "game/core/CompositeFormat.h"

namespace game {

TIPTOE_COMPONENT(FormattedText);

void FormattedText::AdditionalParametres::Reflect(engine::FieldVisitor& v) {
    v("upperCase", upperCase);
}

void FormattedText::Reflect(engine::FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("text", text);
    v("format", format);
    v("values", values);
    v("additionalParametres", additionalParametres);
    v("onTextChanged", onTextChanged);
}

void FormattedText::SetValue(int index, const std::string& value) {
    if (index < 0 || index >= static_cast<int>(values.size())) return;
    values[index] = value;
    Refresh();
}

void FormattedText::Refresh() {
    if (!text) text = GetComponent<engine::Text>();
    if (!text) return;
    std::vector<std::string> shown = values;
    for (size_t i = 0; i < shown.size() && i < additionalParametres.size(); ++i)
        if (additionalParametres[i].upperCase)
            for (char& c : shown[i])
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto composed = FormatComposite(format, shown);
    if (!composed) return;
    text->SetText(*composed);
    onTextChanged.Invoke(engine::Value(*composed));
}

}  // namespace game
