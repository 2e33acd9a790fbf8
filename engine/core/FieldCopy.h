#pragma once

// Copies a component's reflected fields onto another component of the same class, field by
// field, for cloning. References to objects of the copied hierarchy are moved to their copies
// through `map`; everything else (outside objects, assets, values) is shared or copied as is.
//
// The source is walked once into a flat record of its fields; the target's walk then takes
// them in the same order. Both walks see the same declaration, so they meet field for field;
// a class whose fields depend on its own state (a record that reflects more fields once a type
// is set) can walk differently, and then nothing is claimed: CopyReflectedFields returns false
// and the caller copies through the fields' JSON form instead.

#include <unordered_map>

namespace engine {

class Component;
class Object;

bool CopyReflectedFields(const Component& source, Component& target,
                         const std::unordered_map<const Object*, Object*>& map);

}  // namespace engine
