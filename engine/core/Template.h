#pragma once

// Templates: a JSON tree of scene objects, built once into a detached copy (never awoken) and
// instantiated by cloning that copy. Nested templates and their overrides are resolved when the
// template is built, so a clone is a plain copy of objects and fields.

#include <memory>
#include <string>
#include <unordered_map>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Asset.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"

namespace engine {

class Transform;
class Resources;

class Template : public Asset {
public:
    // Builds from JSON; throws AssetError naming `file` and the field on any fault.
    static std::shared_ptr<Template> Build(const nlohmann::json& root, const std::string& file,
                                           Resources& resources);
    SceneObject* Root() const { return root_.get(); }
    // Object or component with this "id" in the template's own file.
    Object* FindById(const std::string& id) const;
    const std::unordered_map<std::string, Ref<Object>>& Ids() const { return ids_; }
    // Levels of objects from the root down to the deepest one (1 for a lone object).
    int Height() const { return height_; }
    // Deeper hierarchies are refused: everything that walks one recurses.
    static constexpr int kMaxDepth = 200;

private:
    int height_ = 1;
    std::unique_ptr<SceneObject> root_;
    std::unordered_map<std::string, Ref<Object>> ids_;
};

// Live copies. References inside the copied hierarchy point into the copy; references to
// anything outside it are kept. The copy's root is named like the original plus "(Clone)".
SceneObject* Instantiate(const SceneObject* original, Transform* parent = nullptr,
                         bool worldPositionStays = false);
SceneObject* Instantiate(const SceneObject* original, const Vector3& position,
                         const Quaternion& rotation, Transform* parent = nullptr);
// Copies the component's object and returns the matching component of the copy.
template <class T>
T* Instantiate(const T* original, Transform* parent = nullptr, bool worldPositionStays = false);
template <class T>
T* Instantiate(const T* original, const Vector3& position, const Quaternion& rotation,
               Transform* parent = nullptr);

// A detached deep copy (no scene, nothing awoken) and the map from originals to copies.
std::unique_ptr<SceneObject> CloneDetached(
    const SceneObject& original, std::unordered_map<const Object*, Object*>* map = nullptr);

namespace template_detail {
Object* InstantiateMatching(const Object* original, Transform* parent, bool worldPositionStays,
                            const Vector3* position, const Quaternion* rotation);
}

template <class T>
T* Instantiate(const T* original, Transform* parent, bool worldPositionStays) {
    return static_cast<T*>(template_detail::InstantiateMatching(
        original, parent, worldPositionStays, nullptr, nullptr));
}
template <class T>
T* Instantiate(const T* original, const Vector3& position, const Quaternion& rotation,
               Transform* parent) {
    return static_cast<T*>(
        template_detail::InstantiateMatching(original, parent, false, &position, &rotation));
}

}  // namespace engine
