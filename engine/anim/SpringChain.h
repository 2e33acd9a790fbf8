#pragma once

// Secondary motion: a chain of bones (a root bone and everything below it) that swings after
// the animated pose like a damped spring, e.g. a ponytail or a backpack strap. Switch it off
// (`SetEnabled(false)`) and the bones snap back to their rest pose; switch it on and the swing
// starts from the pose of that moment.
//
// Order within a frame: Update puts the bones back to their rest pose, so that the animators
// (which run after Update) start from it; LateUpdate (after the animators) takes the pose it
// finds as the target, steps the springs and writes the bones' rotations.

#include <memory>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflection.h"

namespace engine {

// A distribution along the chain: a value at each normalised depth (0 at the root bone, 1 at
// the tip), linear between keys; x is the depth, y the factor.
class SpringCurve : public Asset {
public:
    std::vector<Vector2> keys;
    float Evaluate(float depth) const;  // 1 with no keys
    void Reflect(FieldVisitor& v) override { v("keys", keys); }
};

// The parameter set of one spring chain.
struct SpringChainSettings {
    enum class UpdateMode { Normal, AnimatePhysics, UnscaledTime };

    float m_UpdateRate = 60;  // simulation steps per second; 0: one step per frame
    UpdateMode m_UpdateMode = UpdateMode::Normal;
    float m_Damping = 0.1f;  // 0..1: how much of its speed a bone loses per step
    std::shared_ptr<SpringCurve> m_DampingDistrib;
    float m_Elasticity = 0.1f;  // 0..1: pull back towards the animated pose per step
    std::shared_ptr<SpringCurve> m_ElasticityDistrib;
    float m_Stiffness = 0.1f;  // 0..1: how far a bone may stray from the animated pose
    std::shared_ptr<SpringCurve> m_StiffnessDistrib;
    float m_Inert = 0;  // 0..1: how much of the root's own motion the bones take along at once
    std::shared_ptr<SpringCurve> m_InertDistrib;
    float m_Friction = 0;  // 0..1: extra damping
    std::shared_ptr<SpringCurve> m_FrictionDistrib;
    float m_Radius = 0;  // bone thickness, for colliders
    std::shared_ptr<SpringCurve> m_RadiusDistrib;
    float m_EndLength = 0;   // an extra tip beyond the last bone, in lengths of that bone
    Vector3 m_EndOffset{0};  // or an explicit tip offset in the last bone's space
    Vector3 m_Gravity{0};    // world acceleration on the bones
    Vector3 m_Force{0};      // extra world acceleration (wind)

    // A member-wise copy; the curves are shared, not copied.
    SpringChainSettings Clone() const { return *this; }
    // Brings every value into its range: rates and radius at least 0, the factors 0..1.
    void Validate();
    void Reflect(FieldVisitor& v);
};

// Settings kept in an asset, shared by several chains.
class SpringChainSettingsExternal : public Asset {
public:
    SpringChainSettings settings;
    // Call after editing; chains also validate what they take from here.
    void OnValidate() { settings.Validate(); }
    void Reflect(FieldVisitor& v) override { v("settings", settings); }
};

class SpringChain : public Behaviour {
public:
    Ref<Transform> m_Root;  // none: this object's transform
    SpringChainSettings settings;
    std::shared_ptr<SpringChainSettingsExternal> externalSettings;  // used instead when set

    // The settings in use, validated.
    SpringChainSettings GetSettings() const;
    // Collects the bones again (after the hierarchy under the root has changed).
    void Rebuild();
    int BoneCount() const { return static_cast<int>(bones_.size()); }

    void Reflect(FieldVisitor& visitor) override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void LateUpdate() override;

private:
    struct Bone {
        Ref<Transform> transform;  // none for the extra tip
        int parent = -1;
        Vector3 restLocalPosition{0};
        Quaternion restLocalRotation{1, 0, 0, 0};
        Vector3 tipOffset{0};  // the extra tip, in its parent's space
        float depth = 0;       // 0..1 along the chain
        float length = 0;      // rest distance to the parent
        Vector3 position{0}, previous{0};
        // Per-bone values after the distributions.
        float damping = 0, elasticity = 0, stiffness = 0, inert = 0, friction = 0;
    };

    void Collect();
    void Distribute(const SpringChainSettings& s);
    void RestorePose();
    void ResetParticles();
    void Step(const SpringChainSettings& s, float dt, const Vector3& ownerDelta);
    void WritePose();
    Vector3 TargetOf(const Bone& b) const;

    std::vector<Bone> bones_;
    Vector3 lastOwnerPosition_{0};
    float accumulator_ = 0;
    bool collected_ = false;
};

}  // namespace engine

TIPTOE_ENUM(engine::SpringChainSettings::UpdateMode, {"Normal", 0}, {"AnimatePhysics", 1},
            {"UnscaledTime", 2})
