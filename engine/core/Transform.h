#pragma once

#include <string_view>

#include <glm/mat4x4.hpp>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

// Position, rotation and scale of a scene object relative to its parent, and the hierarchy
// itself (parent, children in sibling order). World values are derived from the parent chain
// and kept until the transform or one of its parents changes (every change marks the subtree
// below it), so they are never stale and never rebuilt twice.
class Transform : public Component {
public:
    Vector3 LocalPosition() const { return localPosition_; }
    void SetLocalPosition(const Vector3& p) {
        localPosition_ = p;
        InvalidateWorld();
    }
    Quaternion LocalRotation() const { return localRotation_; }
    void SetLocalRotation(const Quaternion& q);
    Vector3 LocalScale() const { return localScale_; }
    void SetLocalScale(const Vector3& s) {
        localScale_ = s;
        InvalidateWorld();
    }
    Vector3 LocalEulerAngles() const { return math::ToEuler(localRotation_); }
    void SetLocalEulerAngles(const Vector3& e) { SetLocalRotation(math::Euler(e)); }

    Vector3 Position() const;
    void SetPosition(const Vector3& p);
    Quaternion Rotation() const;
    void SetRotation(const Quaternion& q);
    Vector3 EulerAngles() const { return math::ToEuler(Rotation()); }
    void SetEulerAngles(const Vector3& e) { SetRotation(math::Euler(e)); }
    void SetPositionAndRotation(const Vector3& p, const Quaternion& q);
    // Approximate world scale (exact without rotated non-uniform parents).
    Vector3 LossyScale() const;

    Vector3 Forward() const { return Rotation() * math::Forward(); }
    Vector3 Right() const { return Rotation() * math::Right(); }
    Vector3 Up() const { return Rotation() * math::Up(); }
    // Turns the object so that its forward is `forward` (up stays world up).
    void SetForward(const Vector3& forward);
    void LookAt(const Vector3& worldPoint, const Vector3& up = math::Up());
    void Translate(const Vector3& delta, bool worldSpace = false);
    void Rotate(const Vector3& eulerDegrees, bool worldSpace = false);

    glm::mat4 LocalMatrix() const;
    glm::mat4 LocalToWorldMatrix() const;
    glm::mat4 WorldToLocalMatrix() const;
    Vector3 TransformPoint(const Vector3& p) const;
    Vector3 InverseTransformPoint(const Vector3& p) const;
    // Directions are rotated only; vectors are rotated and scaled.
    Vector3 TransformDirection(const Vector3& d) const { return Rotation() * d; }
    Vector3 InverseTransformDirection(const Vector3& d) const;
    Vector3 TransformVector(const Vector3& v) const;
    Vector3 InverseTransformVector(const Vector3& v) const;

    // Hierarchy. SetParent keeps the world pose unless told otherwise; nullptr makes a root.
    Transform* Parent() const;
    void SetParent(Transform* parent, bool worldPositionStays = true);
    Transform* Root() const;
    int ChildCount() const;
    Transform* GetChild(int index) const;
    // Child by name, or by a path of names separated by '/'.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform* ancestor) const;  // true for itself too
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    void DetachChildren();

    void Reflect(FieldVisitor& visitor) override;

    // Forgets the world values of this transform and everything below it (the hierarchy calls
    // this when a parent changes).
    void InvalidateWorld() const;

private:
    void RefreshWorld() const;
    static std::vector<std::unique_ptr<SceneObject>>* SiblingList(SceneObject* me);

    Vector3 localPosition_{0, 0, 0};
    Quaternion localRotation_{1, 0, 0, 0};
    Vector3 localScale_{1, 1, 1};
    // World values, valid while worldValid_; a valid transform has valid parents.
    mutable glm::mat4 world_{1};
    mutable glm::mat4 worldInverse_{1};
    mutable Quaternion worldRotation_{1, 0, 0, 0};
    mutable Vector3 lossyScale_{1, 1, 1};
    mutable bool worldValid_ = false;
    mutable bool inverseValid_ = false;
};

}  // namespace engine
