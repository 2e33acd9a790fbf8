/*
 * Turns layer numbers and masks into readable text from a table of names, which may be shorter
 * than 32 entries or have gaps.
 */
#include "engine/physics/LayerNames.h"

#include "engine/core/Reflection.h"

namespace engine {

TIPTOE_ASSET(LayerNames);

bool LayerNames::IsNamed(int layer) const {
    return layer >= 0 && layer < static_cast<int>(names.size()) &&
           !names[static_cast<size_t>(layer)].empty();
}

std::string LayerNames::Name(int layer) const {
    return IsNamed(layer) ? names[static_cast<size_t>(layer)] : "Layer " + std::to_string(layer);
}

std::string LayerNames::MaskText(int mask) const {
    if (mask == 0) return "Nothing";
    if (mask == -1) return "Everything";
    std::string text;
    for (int layer = 0; layer < kLayers; ++layer) {
        // Unsigned arithmetic keeps layer 31, the sign bit, well defined. With "Default" at 0 and
        // layer 1 unnamed, mask 3 gives "Default, Layer 1".
        if (!(static_cast<unsigned>(mask) & (1u << layer))) continue;
        if (!text.empty()) text += ", ";
        text += Name(layer);
    }
    return text;
}

void LayerNames::Reflect(FieldVisitor& v) {
    v("names", names);
}

}  // namespace engine
