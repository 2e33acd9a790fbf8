/*
 * Turns a camera's transform and lens settings into view and projection matrices, and converts
 * points between world and screen with them. Both screen conversions start from the same two
 * matrices, rebuilt on each call, so a moved transform or changed field takes effect at once.
 * ScreenToWorldPoint builds on ScreenPointToRay and undoes WorldToScreenPoint. Draws decides
 * separately whether a component passes the layer mask and the subtree filter.
 */
#include "engine/render/Camera.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include "engine/core/Reflection.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"

namespace engine {

Camera* Camera::Main() {
    Camera* main = nullptr;
    ForEachObjectOfType<Camera>([&](Camera* c) {
        if (!main && c->IsEnabled()) main = c;
    });
    return main;
}

glm::mat4 Camera::ViewMatrix() const {
    // World to camera space, where +Z is forward: the inverse of the camera's pose (scale
    // ignored, as a scaled camera should not squash the view).
    const Transform* t = GetTransform();
    glm::mat4 pose = glm::mat4_cast(t->Rotation());
    pose[3] = glm::vec4(t->Position(), 1);
    return glm::inverse(pose);
}

glm::mat4 Camera::ProjectionMatrix() const {
    const float nearPlane = std::max(nearClipPlane, 1e-4f);
    // Far must stay beyond near, or the projection's depth term divides by zero: near 10 with far
    // 5 gives far 10.01.
    const float farPlane = std::max(farClipPlane, nearPlane * 1.001f);
    const float fov = math::Clamp(fieldOfView, 1.f, 179.f);
    return glm::perspectiveLH_NO(glm::radians(fov), Aspect(), nearPlane, farPlane);
}

Ray Camera::ScreenPointToRay(const Vector3& screenPoint) const {
    const glm::mat4 inv = glm::inverse(ProjectionMatrix() * ViewMatrix());
    // Pixels map to -1..1: x = 135 of 540 gives -0.5. The input's z is not used.
    const float x = 2 * screenPoint.x / std::max(pixelWidth, 1) - 1;
    const float y = 2 * screenPoint.y / std::max(pixelHeight, 1) - 1;
    glm::vec4 nearP = inv * glm::vec4(x, y, -1, 1);
    glm::vec4 farP = inv * glm::vec4(x, y, 1, 1);
    Vector3 a = Vector3(nearP) / nearP.w, b = Vector3(farP) / farP.w;
    // The ray starts on the near plane, not at the camera's position.
    return {a, math::Normalized(b - a)};
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
    const glm::vec4 view = ViewMatrix() * glm::vec4(world, 1);
    glm::vec4 clip = ProjectionMatrix() * view;
    if (std::abs(clip.w) < 1e-12f) clip.w = 1e-12f;
    const float x = (clip.x / clip.w * 0.5f + 0.5f) * pixelWidth;
    const float y = (clip.y / clip.w * 0.5f + 0.5f) * pixelHeight;
    // Depth comes from view space, before the perspective divide, which is what ScreenToWorldPoint
    // expects back.
    return {x, y, view.z};
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screenPoint) const {
    // Every ray of a perspective camera passes through its position; z counts along forward.
    Ray r = ScreenPointToRay(screenPoint);
    const Vector3 forward = GetTransform()->Forward();
    const float along = glm::dot(r.direction, forward);
    const Vector3 eye = GetTransform()->Position();
    if (along <= 1e-6f) return eye;
    // Depth counts along forward, so slanted rays go further: with along = 0.5, a depth of 10
    // needs 20 units.
    return eye + r.direction * (screenPoint.z / along);
}

bool Camera::Draws(const Component& c) const {
    if (!c.IsActiveAndEnabled() || !(cullingMask & (1 << c.GetSceneObject()->Layer())))
        return false;
    if (!drawOnlyUnder) return true;
    bool inside = false;
    // The walk continues to the root even after finding drawOnlyUnder, so a hidden ancestor above
    // it still rejects the component.
    for (const Transform* t = c.GetTransform(); t; t = t->Parent()) {
        for (const Ref<Transform>& hidden : hiddenUnder)
            if (hidden == t) return false;
        if (drawOnlyUnder == t) inside = true;
    }
    return inside;
}

void Camera::Reflect(FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("fieldOfView", fieldOfView);
    v("nearClipPlane", nearClipPlane);
    v("farClipPlane", farClipPlane);
    v("backgroundColor", backgroundColor);
    v("clearFlags", clearFlags);
    v("depth", depth);
    v("cullingMask", cullingMask);
}

TIPTOE_COMPONENT(Camera);

}  // namespace engine
