/*
 * Decodes a level's Base64 text into navigation bytes afresh on every call, keeping no decoded
 * copy, and names the level in the exception when the text is invalid.
 */
#include "game/level/Level.h"

#include "engine/core/Reflection.h"
#include "engine/nav/Base64.h"
#include "game/player/HoldableObjectType.h"

namespace game {

TIPTOE_COMPONENT(Level);

std::vector<std::uint8_t> Level::Data() const {
    if (bytes.empty()) return {};
    auto decoded = engine::Base64::Decode(bytes);
    if (!decoded) throw LevelDataFormatError("Level '" + GetName() + "': bytes is not valid Base64");
    return std::move(*decoded);
}

void Level::Reflect(engine::FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("steps", steps);
    v("bytes", bytes);
}

}  // namespace game
