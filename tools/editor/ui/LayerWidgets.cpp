/*
 * Draws two ImGui drop-downs over an int the caller owns, one for a single layer and one for a bit
 * mask of layers, and tells by a name's ending whether an int is such a mask. Both drop-downs ask
 * for the layer table on each call, write the choice straight into the referenced int and return
 * true when it changed. Saving the new value is left to the caller.
 */
#include "tools/editor/ui/LayerWidgets.h"

#include <imgui.h>

#include <memory>
#include <string>

#include "engine/core/Resources.h"
#include "engine/physics/LayerNames.h"

namespace editor {

namespace {

const engine::LayerNames& Table() {
    // Without a table (resources of an older game) every layer shows its number.
    static const engine::LayerNames none;
    const auto table = engine::Resources::Load<engine::LayerNames>("Settings/Layers");
    return table ? *table : none;
}

// The length test comes first: for a shorter s the subtraction would wrap round and substr would
// throw.
bool EndsWith(std::string_view s, std::string_view end) {
    return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

}  // namespace

bool IsLayerMaskField(std::string_view name) {
    return EndsWith(name, "Mask") || EndsWith(name, "Layers");
}

bool LayerCombo(const char* label, int& layer) {
    const engine::LayerNames& names = Table();
    bool changed = false;
    if (ImGui::BeginCombo(label, names.Name(layer).c_str())) {
        for (int l = 0; l < engine::LayerNames::kLayers; ++l) {
            if (!names.IsNamed(l) && l != layer) continue;
            const std::string item = names.Name(l) + "  (" + std::to_string(l) + ")";
            if (ImGui::Selectable(item.c_str(), l == layer) && l != layer) {
                layer = l;
                changed = true;
            }
        }
        ImGui::EndCombo();
    }
    return changed;
}

bool LayerMaskCombo(const char* label, int& mask) {
    const engine::LayerNames& names = Table();
    bool changed = false;
    if (ImGui::BeginCombo(label, names.MaskText(mask).c_str())) {
        if (ImGui::Selectable("Everything", mask == -1, ImGuiSelectableFlags_DontClosePopups)) {
            changed = mask != -1;
            mask = -1;
        }
        if (ImGui::Selectable("Nothing", mask == 0, ImGuiSelectableFlags_DontClosePopups)) {
            changed = changed || mask != 0;
            mask = 0;
        }
        ImGui::Separator();
        for (int l = 0; l < engine::LayerNames::kLayers; ++l) {
            // Bits are handled as unsigned so that the sign bit takes part like the others. With
            // layers 0 and 3 set the mask is 9; unticking layer 3 gives 9 & ~8 = 1.
            const unsigned bit = 1u << l;
            bool on = (static_cast<unsigned>(mask) & bit) != 0;
            if (!names.IsNamed(l) && !on) continue;
            const std::string item = names.Name(l) + "  (" + std::to_string(l) + ")";
            if (ImGui::Checkbox(item.c_str(), &on)) {
                mask = static_cast<int>(on ? static_cast<unsigned>(mask) | bit
                                           : static_cast<unsigned>(mask) & ~bit);
                changed = true;
            }
        }
        ImGui::EndCombo();
    }
    return changed;
}

}  // namespace editor
