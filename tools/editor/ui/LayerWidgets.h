#pragma once

// Layers and layer masks shown and chosen by the names of the project's layer table.

#include <string_view>

namespace editor {

// Whether an int field holds a layer mask, by the name the code gives such fields
// ("targetMask", "layerMask", "detectsOnLayers", "raycastLayers", ...).
bool IsLayerMaskField(std::string_view name);
// A drop-down of the named layers (and the current one if it has no name); true on a change.
bool LayerCombo(const char* label, int& layer);
// A drop-down with a tick box per named layer (and per unnamed one that is set), and
// Everything / Nothing; true on a change.
bool LayerMaskCombo(const char* label, int& mask);

}  // namespace editor
