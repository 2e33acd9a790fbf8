#pragma once

// Turns values of reflected fields into the JSON the document stores: numbers in their
// shortest spelling, rotations as Euler degrees, enumerations by member name, references as
// "#id" of the document and assets as "@path".

#include <string>
#include <string_view>

#include <glm/vec4.hpp>

#include "engine/core/Color.h"
#include "engine/core/Math.h"
#include "engine/core/Value.h"
#include "tools/editor/JsonLayout.h"

namespace engine {
class Asset;
class Component;
class Object;
struct EnumInfo;
}  // namespace engine

namespace editor {

class LiveLevel;

// The whole of one field of a live component, as the document would write it. References to
// objects without an id in the document are written as none.
Json EncodeField(engine::Component& component, std::string_view field, const LiveLevel& live);

// Floats of a written value in their shortest spelling; whole numbers as integers.
Json TidyNumbers(const Json& value);

Json Token(float v);
Json Token(const engine::Vector2& v);
Json Token(const engine::Vector3& v);
Json Token(const glm::vec4& v);
Json Token(const engine::Quaternion& v);  // Euler degrees
Json Token(const engine::Color& v);
Json Token(const engine::Value& v, const LiveLevel& live);
Json EnumToken(int value, const engine::EnumInfo& info);
Json ObjectToken(const engine::Object* object, const LiveLevel& live);
Json AssetToken(const engine::Asset* asset);

}  // namespace editor
