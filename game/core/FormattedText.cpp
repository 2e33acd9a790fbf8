/*
 * Builds a label's text from a format and a list of string values, and keeps it in step with the
 * language table. Refresh does the work: it asks CurrentFormat for the format, fills in a prepared
 * copy of the values, and passes the result to the label and to onTextChanged. SetValue and Update
 * only decide when Refresh runs.
 */
#include "game/core/FormattedText.h"

#include <cctype>
#include <charconv>

#include "engine/core/Reflection.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextTable.h"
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
    v("formatKey", formatKey);
    v("pluralBy", pluralBy);
    v("values", values);
    v("additionalParametres", additionalParametres);
    v("onTextChanged", onTextChanged);
}

void FormattedText::SetValue(int index, const std::string& value) {
    if (index < 0 || index >= static_cast<int>(values.size())) return;
    values[index] = value;
    Refresh();
}

std::string FormattedText::CurrentFormat() const {
    engine::TextTable* table = engine::TextTable::Current();
    if (formatKey.empty() || !table) return format;
    if (pluralBy < 0 || pluralBy >= static_cast<int>(values.size())) return table->Get(formatKey);
    const std::string& value = values[pluralBy];
    long long n = 0;
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
    // The whole value must be an integer: "3" picks a plural form, while "3.5" or an empty value
    // gives the key's plain text.
    if (error != std::errc() || end != value.data() + value.size()) return table->Get(formatKey);
    return table->PluralForm(formatKey, n);
}

void FormattedText::Update() {
    engine::TextTable* table = engine::TextTable::Current();
    if (!formatKey.empty() && table && table->Version() != languageVersion_) Refresh();
}

void FormattedText::Refresh() {
    // Noted before the early returns below, so that a refresh that fails is not tried again by
    // each Update.
    if (engine::TextTable* table = engine::TextTable::Current())
        languageVersion_ = table->Version();
    if (!text) text = GetComponent<engine::Text>();
    if (!text) return;
    // Upper-casing works on a copy; the stored values keep their own case.
    std::vector<std::string> shown = values;
    for (size_t i = 0; i < shown.size() && i < additionalParametres.size(); ++i)
        if (additionalParametres[i].upperCase)
            for (char& c : shown[i])
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto composed = FormatComposite(CurrentFormat(), shown);
    if (!composed) return;
    text->SetText(*composed);
    onTextChanged.Invoke(engine::Value(*composed));
}

}  // namespace game
