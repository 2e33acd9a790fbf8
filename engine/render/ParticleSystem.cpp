/*
 * Emits, moves and ages particles on the CPU. Play() resets the clock and the emission remainder,
 * and Update() passes the frame time to Simulate(), which emits first, then moves and recolours,
 * then removes the dead. Positions and velocities are stored in the space `simulationSpace` names,
 * so Spawn(), gravity and WorldPosition() must agree on it.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/Reflection.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace engine {

void ParticleSystem::OnEnable() {
    // Also when switched on again: a pooled effect plays each time it is taken from the pool.
    if (playOnAwake) Play();
}

// Particles left from an earlier play are kept and count towards `maxParticles`.
void ParticleSystem::Play() {
    playing_ = true;
    playTime_ = 0;
    emitCarry_ = 0;
    Emit(burstCount);
}

void ParticleSystem::Stop(bool clear) {
    playing_ = false;
    if (clear) particles_.clear();
}

float ParticleSystem::Random01() {
    return std::uniform_real_distribution<float>(0, 1)(rng_);
}

void ParticleSystem::Emit(int count) {
    for (int i = 0; i < count && static_cast<int>(particles_.size()) < maxParticles; ++i) Spawn();
}

void ParticleSystem::Spawn() {
    // A direction inside the cone around local forward, spread evenly over its cap.
    const float cosMax = std::cos(math::Clamp(shapeAngle, 0.f, 180.f) * math::kDeg2Rad);
    // Equal steps in cosine cover equal areas of a sphere, hence a uniform cosine and not a
    // uniform angle. At 90 degrees cosMax is 0, and a draw of 0.5 gives a 60 degree tilt.
    const float cosT = 1 - Random01() * (1 - cosMax);
    const float sinT = std::sqrt(std::max(0.f, 1 - cosT * cosT));
    const float phi = Random01() * 6.2831853f;
    Vector3 local{sinT * std::cos(phi), sinT * std::sin(phi), cosT};
    Vector3 offset{0, 0, 0};
    if (shapeRadius > 0) {
        // The square root spreads the starts evenly over the disc; without it they would crowd the
        // centre. Reusing phi makes particles lean outwards from where they start.
        const float r = shapeRadius * std::sqrt(Random01());
        offset = Vector3{std::cos(phi), std::sin(phi), 0} * r;
    }
    Particle p;
    // The floor keeps age / lifetime in Simulate() from dividing by zero.
    p.lifetime = std::max(startLifetime, 1e-3f);
    p.size = startSize;
    p.color = startColor;
    const Transform* t = GetTransform();
    if (simulationSpace == SimulationSpace::World && t) {
        p.position = t->TransformPoint(offset);
        p.velocity = t->TransformDirection(local) * startSpeed;
    } else {
        p.position = offset;
        p.velocity = local * startSpeed;
    }
    particles_.push_back(p);
}

void ParticleSystem::Simulate(float dt) {
    if (dt <= 0) return;
    if (playing_) {
        playTime_ += dt;
        float emitTime = dt;
        // Counts just the part of the step before `duration`: with duration 1, a step of 0.1
        // ending at 1.05 emits for 0.05.
        if (!looping && playTime_ > duration) emitTime = std::max(0.f, dt - (playTime_ - duration));
        emitCarry_ += emissionRate * emitTime;
        const int n = static_cast<int>(emitCarry_);
        // The fraction is carried on: 10 per second at 60 steps per second adds about 0.17 a step,
        // so roughly each sixth step emits one.
        emitCarry_ -= n;
        Emit(n);
    }
    Vector3 gravity{0, -9.81f * gravityModifier, 0};
    // Local particles need gravity in the object's own axes, or a tilted object would make them
    // fall sideways.
    if (simulationSpace == SimulationSpace::Local && GetTransform())
        gravity = GetTransform()->InverseTransformDirection(gravity);
    for (Particle& p : particles_) {
        p.age += dt;
        p.velocity += gravity * dt;
        p.position += p.velocity * dt;
        const float k = math::Clamp01(p.age / p.lifetime);
        p.color = Color::Lerp(startColor, endColor, k);
        p.size = startSize * math::LerpFloat(1, endSize, k);
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
    // Tested after the removal, so the step that kills the last particle also ends the play.
    if (playing_ && !looping && playTime_ >= duration && particles_.empty()) playing_ = false;
}

void ParticleSystem::Update() {
    Simulate(Time::DeltaTime());
}

Vector3 ParticleSystem::WorldPosition(const Particle& p) const {
    if (simulationSpace == SimulationSpace::World || !GetTransform()) return p.position;
    return GetTransform()->TransformPoint(p.position);
}

void ParticleSystem::Reflect(FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("playOnAwake", playOnAwake);
    v("looping", looping);
    v("duration", duration);
    v("emissionRate", emissionRate);
    v("burstCount", burstCount);
    v("startLifetime", startLifetime);
    v("startSpeed", startSpeed);
    v("startSize", startSize);
    v("startColor", startColor);
    v("endColor", endColor);
    v("endSize", endSize);
    v("gravityModifier", gravityModifier);
    v("shapeAngle", shapeAngle);
    v("shapeRadius", shapeRadius);
    v("maxParticles", maxParticles);
    v("simulationSpace", simulationSpace);
}

TIPTOE_COMPONENT(ParticleSystem);

}  // namespace engine
