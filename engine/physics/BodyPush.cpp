#include "engine/physics/BodyPush.h"

#include <algorithm>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

namespace {
constexpr float kCrawl = 0.05f;  // metres per second below which a walker pushes nothing

bool BelongsTo(const Component* c, const SceneObject* self) {
    if (!self) return false;
    for (const Transform* t = c->GetTransform(); t; t = t->Parent())
        if (t->GetSceneObject() == self) return true;
    return false;
}
}  // namespace

int BodyPush::Ahead(const Vector3& center, float radius, const Vector3& velocity, float strength,
                    const SceneObject* self, float reach) {
    const Vector3 flat{velocity.x, 0, velocity.z};
    const float speed = math::Magnitude(flat);
    if (strength <= 0 || speed < kCrawl || radius <= 0) return 0;
    const Vector3 dir = flat / speed;
    // A ball just ahead of the walker's body, as wide as the body.
    const Vector3 probe = center + dir * (radius * 0.5f + reach);
    std::vector<Rigidbody*> pushed;
    for (Collider* c : Physics::OverlapSphere(probe, radius)) {
        Rigidbody* rb = c->AttachedRigidbody();
        if (!rb || rb->isKinematic || BelongsTo(rb, self)) continue;
        if (std::find(pushed.begin(), pushed.end(), rb) != pushed.end()) continue;
        pushed.push_back(rb);
        // Nobody shoves a thing faster than they walk.
        if (glm::dot(rb->velocity, dir) >= speed) continue;
        rb->AddForce(dir * strength, Rigidbody::ForceMode::Force);
    }
    return static_cast<int>(pushed.size());
}

}  // namespace engine
