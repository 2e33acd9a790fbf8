#pragma once

#include <glm/mat4x4.hpp>

#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ray.h"
#include "engine/core/Ref.h"
#include "engine/core/Reflection.h"
#include "engine/core/Transform.h"

namespace engine {

// A perspective view of the scene. With an identity rotation it looks along +Z with +X to the
// right and +Y up (the world is left-handed). Screen points are in pixels of the drawable with
// (0, 0) at the bottom-left corner; the renderer tells every camera the drawable size each
// frame (540 x 960 until it first draws). Enabled cameras draw in ascending `depth`.
class Camera : public Behaviour {
public:
    enum class ClearFlags { SolidColor, Depth, Nothing };

    // The first enabled camera of active objects, in creation order; none without one.
    static Camera* Main();

    glm::mat4 ViewMatrix() const;
    glm::mat4 ProjectionMatrix() const;
    float Aspect() const { return pixelHeight > 0 ? float(pixelWidth) / pixelHeight : 1.f; }
    Ray ScreenPointToRay(const Vector3& screenPoint) const;
    // x, y in pixels; z = distance in front of the camera (negative behind it).
    Vector3 WorldToScreenPoint(const Vector3& world) const;
    Vector3 ScreenToWorldPoint(const Vector3& screenPoint) const;

    // Whether this camera draws the component's object: active and enabled, on a layer of the
    // culling mask, and inside the subtree filter below.
    bool Draws(const Component& c) const;

    void Reflect(FieldVisitor& v) override;

    // While set, only what lies under this transform is drawn, less what lies under any of
    // `hiddenUnder` (a preview that shows one object alone, without the world around it).
    Ref<Transform> drawOnlyUnder;
    std::vector<Ref<Transform>> hiddenUnder;

    float fieldOfView = 60;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 500;
    Color backgroundColor{0.68f, 0.82f, 0.93f, 1};
    ClearFlags clearFlags = ClearFlags::SolidColor;
    float depth = 0;
    int cullingMask = -1;  // layers drawn by this camera
    int pixelWidth = 540;
    int pixelHeight = 960;
};

}  // namespace engine

TIPTOE_ENUM(engine::Camera::ClearFlags, {"SolidColor", 0}, {"Depth", 1}, {"Nothing", 2})
