#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class HorizontalOrVerticalLayoutGroup;
}

namespace game {

// Sizes the children of a row so that they keep a width-over-height ratio: as high as the row
// while they fit, narrower (and as much lower) when there are too many for its width. Children
// listed in ignoreIndexes keep their size and only take their width off the space.
class LayoutGroupSizeController : public engine::Behaviour {
public:
    engine::Ref<engine::HorizontalOrVerticalLayoutGroup> group;  // the one on the same object
    float aspectRatio = 1;
    std::vector<int> ignoreIndexes;
    bool adaptInUpdate = true;

    // Resizes the children of a horizontal group; a vertical group is left unchanged.
    void Adapt();

    void Reflect(engine::FieldVisitor& v) override;
    void OnEnable() override;
    void Update() override;
};

}  // namespace game
