#pragma once

// Walkers shove the loose bodies in their way: a character that walks into a door leaf swings
// it open on its hinge, one that walks into a crate slides it a little. The push is a force in
// the direction the walker wants to go (not the way it actually moved, which is zero while the
// leaf still blocks it), so heavy bodies move less than light ones. Kinematic bodies, static
// colliders and the walker's own colliders are never pushed.

#include "engine/core/Math.h"

namespace engine {

class SceneObject;

struct BodyPush {
    // Pushes what lies within `reach` ahead of a walker of `radius` centred at `center` and
    // wanting to move with `velocity` (per second). `strength` is the force in newtons while
    // it walks; nothing happens below a crawl. Returns the number of bodies pushed.
    static int Ahead(const Vector3& center, float radius, const Vector3& velocity, float strength,
                     const SceneObject* self, float reach = 0.15f);
};

}  // namespace engine
