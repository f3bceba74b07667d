#pragma once
#include <cstdint>
#include <vector>

#include "engine/math/Curve.h"
#include "engine/math/Math.h"
#include "engine/render/Gradient.h"
#include "engine/render/RenderRegistry.h"
#include "engine/scene/Component.h"

namespace tovrel {

enum class SimulationSpace : int { Local = 0, World = 1 };

struct Particle {
    Vec3 position;  // in the simulation space
    Vec3 velocity;  // metres per second, in the simulation space
    Color startColor;
    float size = 1;  // metres
    float age = 0;   // seconds
    float lifetime = 1;
};

// CPU-simulated billboards emitted from a sphere around the object. Simulated in onFrame with the
// frame's game time, so it slows with the time scale and is the same on every backend. Its random
// draws come from its own generator, seeded from the object's path and creation order, so runs
// repeat and particles never shift the game's own random sequence.
class ParticleSystem : public Component {
    TOVREL_COMPONENT(ParticleSystem)
public:
    float duration = 5;  // seconds of one emission cycle
    bool looping = true;
    bool playOnAwake = true;
    float startLifetime = 1;  // seconds
    float startSpeed = 1;     // metres per second, outwards from the centre
    float startSize = 0.1f;   // metres
    Color startColor = Color::white();
    float emissionRate = 10;  // particles per second while playing
    int maxParticles = 1000;
    float gravityModifier = 0;  // times the world's gravity (-9.81 on y)
    SimulationSpace simulationSpace = SimulationSpace::Local;
    float shapeRadius = 1;       // metres; particles start inside a sphere of this radius
    bool emitFromShell = false;  // start on the sphere's surface instead of inside it
    bool useColorOverLifetime = false;
    Gradient colorOverLifetime;  // multiplies the start colour over each particle's life
    Curve sizeOverLifetime;      // multiplies the start size; no keys: constant 1
    float drag = 0;              // fraction of speed lost per second
    bool additive = true;        // glow (added) or alpha-blended

    // Emits `count` particles now, playing or not (bounded by maxParticles).
    void emit(int count);
    void play();
    // Stops emitting; live particles finish their lives.
    void stop();
    void clear();
    bool isPlaying() const { return playing_; }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    const std::vector<Particle>& particles() const { return particles_; }
    // Colour and size of a particle now (over-lifetime modules applied).
    Color colorOf(const Particle& p) const;
    float sizeOf(const Particle& p) const;
    // World position of a particle.
    Vec3 worldPosition(const Particle& p) const;

    // Replaces the automatic seed (tests, tools).
    void setSeed(uint64_t seed);
    // Advances the simulation by `dt` seconds (onFrame calls it with the frame's game time).
    void simulate(float dt);

    void describe(Describer& d) override;
    void onCreate() override;
    void onStart() override;
    void onFrame() override;
    void onDestroy() override;
    void onWorldShift(const Vec3& offset) override;

private:
    float random01();
    void spawnOne();

    std::vector<Particle> particles_;
    uint64_t rng_ = 0;
    bool seeded_ = false;
    bool playing_ = false;
    bool controlled_ = false;  // play() or stop() was called before the start
    float cycleTime_ = 0;
    float emitAccumulator_ = 0;
    detail::RenderListEntry<ParticleSystem> listed_;
};

}  // namespace tovrel
