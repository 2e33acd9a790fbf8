/*
 * Makes a hierarchy of bones lag and swing behind its animated pose, using one point particle per
 * entry of bones_, held at a set distance from its parent's particle. Collect flattens the
 * hierarchy with parents ahead of children, an order that Step and WritePose depend on. During
 * LateUpdate the transforms still hold the animated pose, so TargetOf reads the targets from them;
 * Step moves particles alone, and WritePose turns the transforms last. Update undoes those turns
 * on the next frame, so that the swing does not feed back into its own targets.
 */
#include "engine/anim/SpringChain.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace engine {

namespace {
// The shortest rotation, in world space, that turns one direction onto the other. A near-zero
// vector has no direction and gives no turn.
Quaternion FromTo(const Vector3& from, const Vector3& to) {
    if (math::SqrMagnitude(from) < 1e-12f || math::SqrMagnitude(to) < 1e-12f)
        return math::Identity();
    const Vector3 axis = glm::cross(from, to);
    const float angle = math::Angle(from, to);
    // A vanishing cross product means the vectors are parallel or opposite. Opposite ones need a
    // half turn about some perpendicular axis: the one from Right, or from Up when `from` itself
    // lies along Right.
    if (math::SqrMagnitude(axis) < 1e-12f) {
        if (angle < 90) return math::Identity();
        Vector3 side = glm::cross(from, math::Right());
        if (math::SqrMagnitude(side) < 1e-12f) side = glm::cross(from, math::Up());
        return math::AngleAxis(180, math::Normalized(side));
    }
    return math::AngleAxis(angle, math::Normalized(axis));
}

float Distributed(float value, const std::shared_ptr<SpringCurve>& curve, float depth) {
    return curve ? value * curve->Evaluate(depth) : value;
}
}  // namespace

// Needs keys in ascending x, and holds the end values outside their range. With keys (0, 1) and
// (1, 0.5), depth 0.5 gives 1 + (0.5 - 1) * 0.5 = 0.75. Two keys at the same x make a jump, where
// x itself still takes the first one's value.
float SpringCurve::Evaluate(float depth) const {
    if (keys.empty()) return 1;
    if (depth <= keys.front().x) return keys.front().y;
    for (size_t i = 1; i < keys.size(); ++i) {
        if (depth <= keys[i].x) {
            const float span = keys[i].x - keys[i - 1].x;
            const float f = span > 0 ? (depth - keys[i - 1].x) / span : 1.f;
            return keys[i - 1].y + (keys[i].y - keys[i - 1].y) * f;
        }
    }
    return keys.back().y;
}

void SpringChainSettings::Validate() {
    m_UpdateRate = std::max(m_UpdateRate, 0.f);
    m_Damping = math::Clamp01(m_Damping);
    m_Elasticity = math::Clamp01(m_Elasticity);
    m_Stiffness = math::Clamp01(m_Stiffness);
    m_Inert = math::Clamp01(m_Inert);
    m_Friction = math::Clamp01(m_Friction);
    m_Radius = std::max(m_Radius, 0.f);
}

void SpringChainSettings::Reflect(FieldVisitor& v) {
    v("m_UpdateRate", m_UpdateRate);
    v("m_UpdateMode", m_UpdateMode);
    v("m_Damping", m_Damping);
    v("m_DampingDistrib", m_DampingDistrib);
    v("m_Elasticity", m_Elasticity);
    v("m_ElasticityDistrib", m_ElasticityDistrib);
    v("m_Stiffness", m_Stiffness);
    v("m_StiffnessDistrib", m_StiffnessDistrib);
    v("m_Inert", m_Inert);
    v("m_InertDistrib", m_InertDistrib);
    v("m_Friction", m_Friction);
    v("m_FrictionDistrib", m_FrictionDistrib);
    v("m_Radius", m_Radius);
    v("m_RadiusDistrib", m_RadiusDistrib);
    v("m_EndLength", m_EndLength);
    v("m_EndOffset", m_EndOffset);
    v("m_Gravity", m_Gravity);
    v("m_Force", m_Force);
}

void SpringChain::Reflect(FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("m_Root", m_Root);
    v("settings", settings);
    v("externalSettings", externalSettings);
}

// Validation works on a copy, so neither the component's fields nor a shared asset is changed by
// it. LateUpdate asks for a new copy each time, which lets edits show at once; the end length and
// offset are the exception, as they are read in Collect.
SpringChainSettings SpringChain::GetSettings() const {
    SpringChainSettings s =
        externalSettings ? externalSettings->settings.Clone() : settings.Clone();
    s.Validate();
    return s;
}

void SpringChain::Rebuild() {
    // Collect records the current local pose as the rest pose, so the swing has to be undone first
    // or it would become permanent.
    RestorePose();
    collected_ = false;
    Collect();
    ResetParticles();
}

void SpringChain::Collect() {
    if (collected_) return;
    // Set even when no root is found: the chain then stays empty, and LateUpdate does nothing,
    // until Rebuild.
    collected_ = true;
    bones_.clear();
    Transform* root = m_Root ? m_Root.Get() : GetTransform();
    if (!root) return;
    const SpringChainSettings s = GetSettings();
    std::vector<int> levels;
    // Depth-first walk; the lambda is handed itself as `self` in order to recurse. Parents are
    // kept as indices because push_back may move the bones in memory.
    auto add = [&](Transform* t, int parent, int level, auto&& self) -> void {
        Bone b;
        b.transform = t;
        b.parent = parent;
        b.restLocalPosition = t->LocalPosition();
        b.restLocalRotation = t->LocalRotation();
        const int me = static_cast<int>(bones_.size());
        bones_.push_back(b);
        levels.push_back(level);
        for (int i = 0; i < t->ChildCount(); ++i) self(t->GetChild(i), me, level + 1, self);
        const bool leaf = t->ChildCount() == 0;
        // A leaf has no child to aim at, so WritePose could not turn it; the extra tip gives it
        // one. A root without children gets no tip, as there is no parent to take a length from.
        if (leaf && parent >= 0 && (s.m_EndLength > 0 || s.m_EndOffset != Vector3(0))) {
            Bone tip;
            tip.parent = me;
            Transform* up = bones_[static_cast<size_t>(parent)].transform.Get();
            // An explicit offset wins over the end length. Otherwise the step from the parent to
            // the leaf is repeated beyond the leaf: for a bone 0.2 long and an end length of 0.5,
            // the tip lies 0.1 further on.
            tip.tipOffset =
                s.m_EndOffset != Vector3(0)
                    ? s.m_EndOffset
                    : t->InverseTransformVector(t->Position() - up->Position()) * s.m_EndLength;
            bones_.push_back(tip);
            levels.push_back(level + 1);
        }
    };
    add(root, -1, 0, add);
    // At least 1, so that a lone root does not divide by zero. Three bones and a tip get depths 0,
    // 1/3, 2/3 and 1; a shorter branch ends below 1.
    const int deepest = std::max(1, *std::max_element(levels.begin(), levels.end()));
    for (size_t i = 0; i < bones_.size(); ++i)
        bones_[i].depth = static_cast<float>(levels[i]) / static_cast<float>(deepest);
}

// Clamped again here because a curve's factor may lift a valid setting above 1.
void SpringChain::Distribute(const SpringChainSettings& s) {
    for (Bone& b : bones_) {
        b.damping = math::Clamp01(Distributed(s.m_Damping, s.m_DampingDistrib, b.depth));
        b.elasticity = math::Clamp01(Distributed(s.m_Elasticity, s.m_ElasticityDistrib, b.depth));
        b.stiffness = math::Clamp01(Distributed(s.m_Stiffness, s.m_StiffnessDistrib, b.depth));
        b.inert = math::Clamp01(Distributed(s.m_Inert, s.m_InertDistrib, b.depth));
        b.friction = math::Clamp01(Distributed(s.m_Friction, s.m_FrictionDistrib, b.depth));
    }
}

// The world position a particle is drawn to. It is read from the live transforms, so it is the
// animated pose only until WritePose has run.
Vector3 SpringChain::TargetOf(const Bone& b) const {
    if (b.transform) return b.transform->Position();
    const Transform* parent = bones_[static_cast<size_t>(b.parent)].transform.Get();
    return parent ? parent->TransformPoint(b.tipOffset) : Vector3(0);
}

// Equal position and previous mean no speed. Lengths are measured in the pose of this moment, and
// the root position is taken anew so that a move made while the chain was off does not count as
// motion.
void SpringChain::ResetParticles() {
    for (Bone& b : bones_) b.position = b.previous = TargetOf(b);
    for (Bone& b : bones_)
        if (b.parent >= 0)
            b.length = math::Distance(b.position, bones_[static_cast<size_t>(b.parent)].position);
    lastOwnerPosition_ = bones_.empty() ? Vector3(0) : bones_[0].position;
    accumulator_ = 0;
}

void SpringChain::RestorePose() {
    for (const Bone& b : bones_) {
        if (!b.transform) continue;
        b.transform->SetLocalPosition(b.restLocalPosition);
        b.transform->SetLocalRotation(b.restLocalRotation);
    }
}

void SpringChain::OnEnable() {
    // The bones are collected on the first Update, once the fields are final; later switches
    // start the swing from the pose of that moment.
    if (collected_) ResetParticles();
}

void SpringChain::OnDisable() {
    RestorePose();
}

void SpringChain::Update() {
    if (!collected_) {
        Collect();
        ResetParticles();
    } else {
        RestorePose();
    }
}

void SpringChain::LateUpdate() {
    if (bones_.empty()) return;
    const SpringChainSettings s = GetSettings();
    Distribute(s);
    const float dt = s.m_UpdateMode == SpringChainSettings::UpdateMode::UnscaledTime
                         ? Time::UnscaledDeltaTime()
                         : Time::DeltaTime();
    int steps = 0;
    float stepDt = dt;
    if (dt > 0) {
        if (s.m_UpdateRate > 0) {
            stepDt = 1.f / s.m_UpdateRate;
            accumulator_ += dt;
            // At 60 steps per second a frame of 0.04 s makes two steps and carries about 0.0067 s
            // over. The small tolerance keeps a frame of just one step's length from missing its
            // step through rounding.
            while (accumulator_ + 1e-5f >= stepDt && steps < 3) {
                accumulator_ -= stepDt;
                ++steps;
            }
            if (steps == 3) accumulator_ = 0;  // a long frame: do not try to catch up
        } else {
            steps = 1;
        }
    }
    const Vector3 rootNow = TargetOf(bones_[0]);
    // The root's motion is shared out over the steps. On a frame without a step lastOwnerPosition_
    // stays put, so that motion is counted at the next step instead of being lost.
    const Vector3 ownerDelta =
        steps > 0 ? (rootNow - lastOwnerPosition_) / static_cast<float>(steps) : Vector3(0);
    for (int i = 0; i < steps; ++i) Step(s, stepDt, ownerDelta);
    if (steps > 0) lastOwnerPosition_ = rootNow;
    // Needed even with no steps, as when time stands still: Update has already put the bones back,
    // and without this they would jump to the animated pose.
    WritePose();
}

// One Verlet step: speed is not stored but is the difference between the last two positions, so
// the corrections below also change the speed of the next step. Targets stay the same through all
// steps of a frame.
void SpringChain::Step(const SpringChainSettings& s, float dt, const Vector3& ownerDelta) {
    const Vector3 accel = (s.m_Gravity + s.m_Force) * dt * dt;
    for (Bone& b : bones_) {
        const Vector3 target = TargetOf(b);
        if (b.parent < 0) {
            b.position = b.previous = target;
            continue;
        }
        const Vector3 velocity = b.position - b.previous;
        b.previous = b.position;
        // Damping 0.1 and friction 0.2 together leave 0.9 * 0.8 = 0.72 of the speed.
        b.position += velocity * (1 - b.damping) * (1 - b.friction) + ownerDelta * b.inert + accel;
        b.position += (target - b.position) * b.elasticity;
        // Stiffness 1 pins the bone to its target; 0 allows two lengths, enough to point the
        // opposite way. A length of 0.2 with stiffness 0.1 may stray 0.36.
        const float stray = b.length * (1 - b.stiffness) * 2;
        const Vector3 away = b.position - target;
        if (math::Magnitude(away) > stray) b.position = target + math::Normalized(away) * stray;
        // The parent comes earlier in bones_, so its position is already that of this step. The
        // length is restored last, after the pulls above have changed it.
        const Vector3& anchor = bones_[static_cast<size_t>(b.parent)].position;
        const Vector3 dir = b.position - anchor;
        if (math::SqrMagnitude(dir) > 1e-12f)
            b.position = anchor + math::Normalized(dir) * b.length;
    }
}

void SpringChain::WritePose() {
    // Targets and rotations of the animated pose, before any bone is turned.
    std::vector<Vector3> targets(bones_.size());
    std::vector<Quaternion> rotations(bones_.size(), math::Identity());
    // Turning a bone also moves everything below it, so all targets and rotations must be read
    // before the first SetRotation.
    for (size_t i = 0; i < bones_.size(); ++i) {
        targets[i] = TargetOf(bones_[i]);
        if (bones_[i].transform) rotations[i] = bones_[i].transform->Rotation();
    }
    for (size_t i = 0; i < bones_.size(); ++i) {
        Bone& b = bones_[i];
        if (!b.transform) continue;
        // Turn the bone so that its first child points where the spring has put it.
        for (size_t c = i + 1; c < bones_.size(); ++c) {
            if (bones_[c].parent != static_cast<int>(i)) continue;
            const Quaternion turn =
                FromTo(targets[c] - targets[i], bones_[c].position - b.position);
            // The turn is in world space and so goes on the left of the animated rotation.
            b.transform->SetRotation(glm::normalize(turn * rotations[i]));
            break;
        }
    }
}

TIPTOE_COMPONENT(SpringChain);
TIPTOE_ASSET(SpringCurve);
TIPTOE_ASSET(SpringChainSettingsExternal);

}  // namespace engine
