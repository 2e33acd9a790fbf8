#pragma once

#include "engine/core/Math.h"

namespace engine {
class FieldVisitor;
class Transform;
}  // namespace engine

namespace game {

// A recorded local pose (position and rotation; scale is left alone), to put an object or a
// bone back exactly where it was.
struct SavedTRSData {
    engine::Vector3 position{0, 0, 0};
    engine::Quaternion rotation{1, 0, 0, 0};

    SavedTRSData() = default;
    explicit SavedTRSData(const engine::Transform* transform) { SaveData(transform); }

    void SaveData(const engine::Transform* transform);
    // Local position first, then local rotation.
    void LoadData(engine::Transform* transform) const;

    void Reflect(engine::FieldVisitor& v);
};

}  // namespace game
