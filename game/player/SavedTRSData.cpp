/*
 * Copies a transform's local pose into two fields and writes it back, relative to whichever parent
 * the transform has at that time.
 */
#include "game/player/SavedTRSData.h"

#include "engine/core/Reflection.h"
#include "engine/core/Transform.h"

namespace game {

void SavedTRSData::SaveData(const engine::Transform* transform) {
    // Null leaves the stored pose unchanged.
    if (!transform) return;
    position = transform->LocalPosition();
    rotation = transform->LocalRotation();
}

void SavedTRSData::LoadData(engine::Transform* transform) const {
    if (!transform) return;
    transform->SetLocalPosition(position);
    transform->SetLocalRotation(rotation);
}

void SavedTRSData::Reflect(engine::FieldVisitor& v) {
    v("position", position);
    v("rotation", rotation);
}

}  // namespace game
