#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflection.h"

namespace engine {

// A burst or stream of small camera-facing quads (muzzle flashes, splashes, impact puffs,
// purchase confetti). Particles leave along the object's forward axis within a cone of
// `shapeAngle`, fall with `gravityModifier` and fade out over their lifetime. In world space
// (the default) they stay where they were born when the object moves on.
class ParticleSystem : public Behaviour {
public:
    enum class SimulationSpace { Local, World };

    struct Particle {
        Vector3 position;  // world or local, as `simulationSpace` says
        Vector3 velocity;
        float age = 0;
        float lifetime = 1;
        float size = 0.2f;
        Color color;
    };

    // Starts emitting (and emits `burstCount` at once); restarts a finished system.
    void Play();
    // Stops emitting; the living particles play out unless `clear`.
    void Stop(bool clear = false);
    void Clear() { particles_.clear(); }
    void Emit(int count);
    // Playing from Play() until Stop(), or until a non-looping system's last particle died.
    bool isPlaying() const { return playing_; }
    bool IsAlive() const { return playing_ || !particles_.empty(); }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    const std::vector<Particle>& Particles() const { return particles_; }
    // World-space position of a particle.
    Vector3 WorldPosition(const Particle& p) const;
    // Advances the simulation by dt seconds (Update does this with the frame's scaled time).
    void Simulate(float dt);

    void Reflect(FieldVisitor& v) override;
    void OnEnable() override;
    void Update() override;

    bool playOnAwake = true;
    bool looping = true;
    float duration = 1;       // seconds of emission of one non-looping play
    float emissionRate = 10;  // particles per second while emitting
    int burstCount = 0;       // particles emitted at once by Play()
    float startLifetime = 1;
    float startSpeed = 3;
    float startSize = 0.2f;
    Color startColor = Color::White();
    Color endColor{1, 1, 1, 0};  // colour at the end of the lifetime
    float endSize = 1;           // size at the end of the lifetime, times startSize
    float gravityModifier = 0;   // times 9.81 m/s2, downwards
    float shapeAngle = 25;       // cone half-angle in degrees around forward
    float shapeRadius = 0;       // particles start this far from the centre, at random
    int maxParticles = 500;
    SimulationSpace simulationSpace = SimulationSpace::World;

private:
    void Spawn();
    float Random01();

    std::vector<Particle> particles_;
    bool playing_ = false;
    float playTime_ = 0;
    float emitCarry_ = 0;
    std::minstd_rand rng_{12345};
};

}  // namespace engine

TIPTOE_ENUM(engine::ParticleSystem::SimulationSpace, {"Local", 0}, {"World", 1})
