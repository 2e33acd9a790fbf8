#pragma once

// The project's names of the physics layers (0-31), kept in the resources as a table
// (Settings/Layers). Only tools read it: the game itself knows layers by number.
//   { "type": "LayerNames", "names": ["Default", "", "NoSelfCollision", ...] }

#include <string>
#include <vector>

#include "engine/core/Asset.h"

namespace engine {

class LayerNames : public Asset {
public:
    static constexpr int kLayers = 32;
    // The name of `layer`, or "Layer N" when the table leaves it unnamed.
    std::string Name(int layer) const;
    bool IsNamed(int layer) const;
    // A mask as its layers' names in order ("Characters, Objects"), "Nothing" for none and
    // "Everything" for every layer.
    std::string MaskText(int mask) const;

    void Reflect(FieldVisitor& v) override;

    std::vector<std::string> names;  // index = layer; "" = unnamed
};

}  // namespace engine
