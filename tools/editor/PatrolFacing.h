#pragma once

// A guard put on a patrol path starts out facing along it: its view cone at the start is then
// where its walk goes, not where it happened to be dropped.

#include <optional>
#include <vector>

#include "engine/core/Math.h"

namespace engine {
class Component;
class Object;
}  // namespace engine

namespace editor {

// The yaw (degrees) along the first segment a mover walks from `startPoint` (towards lower
// indices when `reverse`); none when there is no such segment or it has no length on the ground.
std::optional<float> StartYaw(const std::vector<engine::Vector3>& points, int startPoint,
                              bool reverse);
// The yaw a guard whose mover `component` is about to be given the path `path` (a PathManager
// or its object) should face; none when `component` is no mover or `path` no path of two points.
std::optional<float> FacingOnPath(const engine::Component& component, const engine::Object* path);

}  // namespace editor
