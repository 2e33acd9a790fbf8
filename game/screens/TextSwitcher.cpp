#include "game/screens/TextSwitcher.h"

#include "engine/core/Reaction.h"
#include "engine/core/Reflection.h"
#include "engine/ui/Text.h"

namespace game {

TIPTOE_COMPONENT(TextSwitcher);
TIPTOE_METHOD(TextSwitcher, Switch);

void TextSwitcher::Reflect(engine::FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("text", text);
    v("textList", textList);
    v("index", index);
}

void TextSwitcher::Switch() {
    if (textList.empty()) return;
    // An index set out of range in a template starts the cycle over instead of reading past it.
    if (index < 0 || index >= static_cast<int>(textList.size())) index = 0;
    if (!text) text = GetComponent<engine::Text>();
    if (text) text->SetText(textList[index]);
    if (++index >= static_cast<int>(textList.size())) index = 0;
}

}  // namespace game
