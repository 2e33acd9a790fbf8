/*
 * Places an object in the hierarchy. Local position, rotation and scale are the stored truth; the
 * world matrix, its inverse, the world rotation and the scale are caches, filled on demand from
 * the parent chain. Setters for world values convert to local ones, then mark this transform and
 * those below it stale. The hierarchy itself lives in the scene objects' child lists and the
 * scene's root list, and SetParent and SetSiblingIndex move ownership within and between them.
 */
#include "engine/core/Transform.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/matrix.hpp>

#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/Scene.h"

namespace engine {

void Transform::SetLocalRotation(const Quaternion& q) {
    localRotation_ = glm::normalize(q);
    InvalidateWorld();
}

// Can stop early because RefreshWorld makes the parent valid before the child, so a valid
// transform never sits below a stale one. Code that writes a local field must call this
// afterwards, or readers get old world values.
void Transform::InvalidateWorld() const {
    // Below an invalid transform everything is invalid already.
    if (!worldValid_) return;
    worldValid_ = inverseValid_ = false;
    if (SceneObject* o = GetSceneObject())
        for (auto& child : o->Children()) child->GetTransform()->InvalidateWorld();
}

// Reading the parent's values refreshes the parent first, so one call brings the whole chain above
// up to date.
void Transform::RefreshWorld() const {
    if (worldValid_) return;
    // The same products, in the same order, as reading them up the parent chain.
    if (Transform* p = Parent()) {
        world_ = p->LocalToWorldMatrix() * LocalMatrix();
        worldRotation_ = glm::normalize(p->Rotation() * localRotation_);
        // Multiplied axis by axis: a local scale of 3 under a parent scale of 2 gives 6.
        lossyScale_ = p->LossyScale() * localScale_;
    } else {
        world_ = LocalMatrix();
        worldRotation_ = localRotation_;
        lossyScale_ = localScale_;
    }
    worldValid_ = true;
}

Transform* Transform::Parent() const {
    SceneObject* p = GetSceneObject()->Parent();
    return p ? p->GetTransform() : nullptr;
}

// Translation times rotation times scale, so a point is scaled first, then rotated, then moved.
glm::mat4 Transform::LocalMatrix() const {
    glm::mat4 m = glm::translate(glm::mat4(1), localPosition_);
    m *= glm::mat4_cast(localRotation_);
    return glm::scale(m, localScale_);
}

glm::mat4 Transform::LocalToWorldMatrix() const {
    RefreshWorld();
    return world_;
}

glm::mat4 Transform::WorldToLocalMatrix() const {
    RefreshWorld();
    // The inverse is worked out only when asked for, as many transforms need just the forward
    // matrix.
    if (!inverseValid_) {
        worldInverse_ = glm::inverse(world_);
        inverseValid_ = true;
    }
    return worldInverse_;
}

Vector3 Transform::Position() const {
    Transform* p = Parent();
    // The local position is a point in the parent's space, so the parent's matrix is enough.
    return p ? p->TransformPoint(localPosition_) : localPosition_;
}

void Transform::SetPosition(const Vector3& pos) {
    Transform* p = Parent();
    localPosition_ = p ? p->InverseTransformPoint(pos) : pos;
    InvalidateWorld();
}

Quaternion Transform::Rotation() const {
    RefreshWorld();
    return worldRotation_;
}

void Transform::SetRotation(const Quaternion& q) {
    Transform* p = Parent();
    // Taking out the parent's rotation leaves the local part: 90 degrees wanted under a parent at
    // 30 about the same axis gives 60.
    localRotation_ = glm::normalize(p ? glm::inverse(p->Rotation()) * q : q);
    InvalidateWorld();
}

void Transform::SetPositionAndRotation(const Vector3& pos, const Quaternion& q) {
    SetPosition(pos);
    SetRotation(q);
}

Vector3 Transform::LossyScale() const {
    RefreshWorld();
    return lossyScale_;
}

void Transform::SetForward(const Vector3& forward) {
    SetRotation(math::LookRotation(forward));
}

void Transform::LookAt(const Vector3& worldPoint, const Vector3& up) {
    Vector3 d = worldPoint - Position();
    // The limit is on the squared length, so a target closer than about 1e-6 units leaves the
    // rotation alone; it gives no usable direction.
    if (math::SqrMagnitude(d) < 1e-12f) return;
    SetRotation(math::LookRotation(d, up));
}

void Transform::Translate(const Vector3& delta, bool worldSpace) {
    SetPosition(Position() + (worldSpace ? delta : TransformDirection(delta)));
}

void Transform::Rotate(const Vector3& eulerDegrees, bool worldSpace) {
    Quaternion r = math::Euler(eulerDegrees);
    if (worldSpace)
        SetRotation(r * Rotation());
    else
        SetLocalRotation(localRotation_ * r);
}

Vector3 Transform::TransformPoint(const Vector3& p) const {
    return Vector3(LocalToWorldMatrix() * glm::vec4(p, 1));
}

Vector3 Transform::InverseTransformPoint(const Vector3& p) const {
    return Vector3(WorldToLocalMatrix() * glm::vec4(p, 1));
}

Vector3 Transform::InverseTransformDirection(const Vector3& d) const {
    // Uses the rotation alone, so scale and position don't affect the result and the length is
    // kept.
    return glm::inverse(Rotation()) * d;
}

Vector3 Transform::TransformVector(const Vector3& v) const {
    // With w = 0 the translation drops out while rotation and scale still apply; points use w = 1.
    return Vector3(LocalToWorldMatrix() * glm::vec4(v, 0));
}

Vector3 Transform::InverseTransformVector(const Vector3& v) const {
    return Vector3(WorldToLocalMatrix() * glm::vec4(v, 0));
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    SceneObject* me = GetSceneObject();
    SceneObject* newParent = parent ? parent->GetSceneObject() : nullptr;
    if (newParent == me->Parent()) return;
    // IsChildOf counts the transform itself, so this also refuses making an object its own parent.
    // A cycle would leave the walks up the parent chain without an end.
    if (parent && parent->IsChildOf(this)) {
        Log::Error("SetParent: '" + me->GetName() +
                   "' cannot become a child of its own descendant");
        return;
    }
    Scene* scene = me->GetScene();
    if (newParent && newParent->GetScene() != scene) {
        Log::Error("SetParent: '" + me->GetName() + "' and '" + newParent->GetName() +
                   "' are not in the same scene");
        return;
    }
    if (!newParent && !scene) {
        Log::Error("SetParent: a detached object needs a parent to own it");
        return;
    }
    // World values must be read before the move, while the old parent chain still defines them.
    const Vector3 wp = Position();
    const Quaternion wr = Rotation();
    const Vector3 ws = LossyScale();

    // Holds the object while it is in neither list; otherwise taking it out of the old one would
    // destroy it.
    std::unique_ptr<SceneObject> owned;
    if (SceneObject* old = me->Parent()) {
        owned = old->DetachChild(me);
    } else {
        auto& roots = scene->roots_;
        auto it = std::find_if(roots.begin(), roots.end(), [&](auto& r) { return r.get() == me; });
        owned = std::move(*it);
        roots.erase(it);
    }
    if (newParent)
        newParent->AttachChild(std::move(owned), -1);
    else
        scene->roots_.push_back(std::move(owned));

    if (worldPositionStays) {
        SetPosition(wp);
        SetRotation(wr);
        Vector3 ps = parent ? parent->LossyScale() : Vector3{1, 1, 1};
        // Divides out the new parent's scale: a world scale of 6 under a parent scale of 2 becomes
        // 3. On an axis where the parent's scale is 0, the world value is used as it is.
        localScale_ = {ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                       ps.z != 0 ? ws.z / ps.z : ws.z};
        InvalidateWorld();
    }
    // The active state depends on the objects above, so it is worked out again; a root counts as
    // having an active parent.
    me->RefreshActive(newParent ? newParent->ActiveInHierarchy() : true);
}

Transform* Transform::Root() const {
    const Transform* t = this;
    while (Transform* p = t->Parent()) t = p;
    return const_cast<Transform*>(t);
}

int Transform::ChildCount() const {
    return static_cast<int>(GetSceneObject()->Children().size());
}

Transform* Transform::GetChild(int index) const {
    const auto& kids = GetSceneObject()->Children();
    if (index < 0 || index >= static_cast<int>(kids.size())) return nullptr;
    return kids[index]->GetTransform();
}

// Goes down one level per path part, taking the first direct child with that name: "arm/hand"
// finds "hand" under "arm". Null if a part isn't found or the path is empty.
Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty() && cur) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (auto& ch : cur->GetSceneObject()->Children())
            if (ch->GetName() == part) {
                next = ch->GetTransform();
                break;
            }
        cur = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(cur == this ? nullptr : cur);
}

bool Transform::IsChildOf(const Transform* ancestor) const {
    for (const Transform* t = this; t; t = t->Parent())
        if (t == ancestor) return true;
    return false;
}

// The list that owns the object: its parent's children or the scene's roots. A detached root has
// none, so callers must expect null.
std::vector<std::unique_ptr<SceneObject>>* Transform::SiblingList(SceneObject* me) {
    if (SceneObject* p = me->Parent()) return &p->children_;
    if (Scene* s = me->GetScene()) return &s->roots_;
    return nullptr;
}

int Transform::GetSiblingIndex() const {
    SceneObject* me = GetSceneObject();
    if (SceneObject* p = me->Parent()) {
        const auto& kids = p->Children();
        for (size_t i = 0; i < kids.size(); ++i)
            if (kids[i].get() == me) return static_cast<int>(i);
    } else if (Scene* s = me->GetScene()) {
        const auto& roots = s->roots_;
        for (size_t i = 0; i < roots.size(); ++i)
            if (roots[i].get() == me) return static_cast<int>(i);
    }
    return 0;
}

void Transform::SetSiblingIndex(int index) {
    SceneObject* me = GetSceneObject();
    std::vector<std::unique_ptr<SceneObject>>* list = SiblingList(me);
    if (!list) return;
    auto it = std::find_if(list->begin(), list->end(), [&](auto& c) { return c.get() == me; });
    if (it == list->end()) return;
    std::unique_ptr<SceneObject> owned = std::move(*it);
    list->erase(it);
    // Clamped after the removal, so the index counts the list without this object. Moving A to 2
    // in A, B, C leaves B, C, and inserting at 2 gives B, C, A.
    index = std::clamp(index, 0, static_cast<int>(list->size()));
    list->insert(list->begin() + index, std::move(owned));
}

void Transform::SetAsLastSibling() {
    // Relies on the clamp in SetSiblingIndex to turn a huge index into the end of the list.
    SetSiblingIndex(1 << 30);
}

void Transform::DetachChildren() {
    while (ChildCount() > 0) GetChild(ChildCount() - 1)->SetParent(nullptr, true);
}

// The visitor gets the local fields themselves and may write them without going through the
// setters, so the caches are dropped after the last one.
void Transform::Reflect(FieldVisitor& v) {
    v("position", localPosition_);
    v("rotation", localRotation_);
    v("scale", localScale_);
    InvalidateWorld();  // the visitor may have written them
}

}  // namespace engine
