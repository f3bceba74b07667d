/*
 * Advances short-lived billboards on the CPU and serves their colour, size and world position to
 * the frame builder. Each shown frame, simulate() first ages, drops and moves the live particles,
 * then turns the emission rate into whole particles, which emit() bounds and spawnOne() creates.
 * Spawning draws from one generator, so the order and number of draws decide where every later
 * particle appears. Positions are stored in the chosen simulation space, and readers have to
 * convert local ones.
 */
#include "engine/render/ParticleSystem.h"

#include <cmath>
#include <functional>

#include "engine/render/RenderSystem.h"
#include "engine/scene/Engine.h"

namespace tovrel {

namespace {
constexpr float kGravity = -9.81f;
constexpr float kTwoPi = 6.28318530718f;
}  // namespace

void ParticleSystem::setSeed(uint64_t seed) {
    // Zero is replaced because an xorshift state of zero stays zero, which would make each draw 0.
    rng_ = seed ? seed : 0x9E3779B97F4A7C15ull;
    seeded_ = true;
}

float ParticleSystem::random01() {
    if (!seeded_) setSeed(0x2545F4914F6CDD1Dull);
    // xorshift64*: cheap, and the sequence depends only on the seed.
    rng_ ^= rng_ >> 12;
    // The state must stay 64 bits wide and be updated in this shift order, or a given seed yields
    // another sequence.
    rng_ ^= rng_ << 25;
    rng_ ^= rng_ >> 27;
    const uint64_t r = rng_ * 0x2545F4914F6CDD1Dull;
    // Keeps the top 24 bits, as many as a float holds exactly. Dividing by 2^24 - 1 makes both 0
    // and 1 possible results.
    return static_cast<float>(r >> 40) / static_cast<float>((1u << 24) - 1);
}

void ParticleSystem::spawnOne() {
    // A uniform height z plus a uniform angle spreads directions evenly over the sphere; two
    // uniform angles would crowd the poles.
    const float z = random01() * 2 - 1;
    const float phi = random01() * kTwoPi;
    const float s = std::sqrt(std::max(0.0f, 1 - z * z));
    const Vec3 dir(s * std::cos(phi), s * std::sin(phi), z);
    // The cube root fills the volume evenly: a draw of 0.125 gives half the radius, which encloses
    // an eighth of the volume. Shell emission skips this draw, so switching it changes the random
    // sequence.
    const float r = shapeRadius * (emitFromShell ? 1.0f : std::cbrt(random01()));
    Particle p;
    p.position = dir * r;
    p.velocity = dir * startSpeed;
    // World particles take the object's pose once, at birth, and no longer follow it. Scale
    // affects the start position but not the speed.
    if (simulationSpace == SimulationSpace::World && objectPtr()) {
        const Transform& t = transform();
        p.position = t.position() + t.rotation() * (p.position * t.lossyScale());
        p.velocity = t.rotation() * p.velocity;
    }
    p.startColor = startColor;
    p.size = startSize;
    // The floor keeps age / lifetime defined in colorOf() and sizeOf().
    p.lifetime = std::max(startLifetime, 1e-4f);
    particles_.push_back(p);
}

void ParticleSystem::emit(int count) {
    // Room turns negative when maxParticles is lowered below the live count; the loop then adds
    // nothing, and existing particles live on.
    const int room = std::max(maxParticles, 0) - particleCount();
    count = std::min(count, room);
    for (int i = 0; i < count; ++i) spawnOne();
}

void ParticleSystem::play() {
    controlled_ = true;
    // Calling play() while already playing leaves the cycle running; only a start from rest resets
    // it.
    if (!playing_) {
        cycleTime_ = 0;
        emitAccumulator_ = 0;
    }
    playing_ = true;
}

void ParticleSystem::stop() {
    controlled_ = true;
    playing_ = false;
}

void ParticleSystem::clear() {
    particles_.clear();
    // Drops the fraction of a particle still owed, but neither stops emission nor rewinds the
    // cycle.
    emitAccumulator_ = 0;
}

Color ParticleSystem::colorOf(const Particle& p) const {
    if (!useColorOverLifetime) return p.startColor;
    const Color g = colorOverLifetime.evaluate(p.age / p.lifetime);
    return {p.startColor.r * g.r, p.startColor.g * g.g, p.startColor.b * g.b, p.startColor.a * g.a};
}

float ParticleSystem::sizeOf(const Particle& p) const {
    if (sizeOverLifetime.keys().empty()) return p.size;
    return p.size * sizeOverLifetime.evaluate(p.age / p.lifetime);
}

Vec3 ParticleSystem::worldPosition(const Particle& p) const {
    if (simulationSpace == SimulationSpace::World || !objectPtr()) return p.position;
    return transform().transformPoint(p.position);
}

void ParticleSystem::simulate(float dt) {
    if (dt < 0) dt = 0;
    Vec3 gravity(0, kGravity * gravityModifier, 0);
    // Local velocities are later turned by the object's rotation, so gravity is turned the
    // opposite way first to point down in the world.
    if (simulationSpace == SimulationSpace::Local && objectPtr() && gravityModifier != 0)
        gravity = glm::inverse(transform().rotation()) * gravity;
    const float keep = drag > 0 ? std::max(0.0f, 1 - drag * dt) : 1.0f;
    size_t n = particles_.size();
    for (size_t i = 0; i < n;) {
        Particle& p = particles_[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            // The last particle fills the gap, so removal is cheap but order is not kept. The
            // index stays put because the moved particle has not been aged yet.
            particles_[i] = particles_[n - 1];
            --n;
            continue;
        }
        // Velocity changes before position, so this step's gravity and drag already affect the
        // move. With drag 2 and dt 0.1, 0.8 of the speed remains.
        p.velocity = (p.velocity + gravity * dt) * keep;
        p.position += p.velocity * dt;
        ++i;
    }
    particles_.resize(n);

    if (!playing_) return;
    cycleTime_ += dt;
    if (!looping && cycleTime_ >= duration) {
        // Emit only for the part of the step that lay inside the cycle.
        dt = std::max(0.0f, dt - (cycleTime_ - duration));
        playing_ = false;
    }
    // Fractions carry over between steps: at rate 10 and 0.016 s a step, 0.16 builds up each time,
    // and the seventh step reaches 1.12, emits one and keeps 0.12.
    emitAccumulator_ += std::max(emissionRate, 0.0f) * dt;
    const int due = static_cast<int>(emitAccumulator_);
    emitAccumulator_ -= static_cast<float>(due);
    emit(due);
}

// Settings only: live particles, cycle position and generator state are not described.
void ParticleSystem::describe(Describer& d) {
    d.field("duration", duration, range(0, 1e6));
    d.field("looping", looping);
    d.field("playOnAwake", playOnAwake);
    d.field("startLifetime", startLifetime, range(0, 1e6));
    d.field("startSpeed", startSpeed);
    d.field("startSize", startSize, range(0, 1e6));
    d.field("startColor", startColor);
    d.field("emissionRate", emissionRate, range(0, 1e6));
    d.field("maxParticles", maxParticles, range(0, 1e6));
    d.field("gravityModifier", gravityModifier);
    d.field("simulationSpace", simulationSpace);
    d.field("shapeRadius", shapeRadius, range(0, 1e6));
    d.field("emitFromShell", emitFromShell);
    d.field("useColorOverLifetime", useColorOverLifetime);
    d.field("colorOverLifetime", colorOverLifetime);
    d.field("sizeOverLifetime", sizeOverLifetime);
    d.field("drag", drag, range(0, 1e6));
    d.field("additive", additive);
}

void ParticleSystem::onCreate() {
    listed_.join(this, engine());
    // Seeded from the creation order and the object's path, so the same scene gives the same
    // particles without taking draws from the game's own random sequence.
    if (!seeded_) setSeed(std::hash<std::string>{}(object().path()) * 31 + sequence());
}

void ParticleSystem::onStart() {
    // At start rather than creation, so fields set just after adding the component count.
    if (playOnAwake && !controlled_) play();
    // Room for the most particles alive, so emitting in play takes no memory.
    particles_.reserve(static_cast<std::size_t>(std::clamp(maxParticles, 0, 1000)));
}

// Particles are looks only, with their own random sequence: a run that draws nothing skips them.
void ParticleSystem::onFrame() {
    if (RenderSystem::shown(engine())) simulate(engine().time().deltaTime());
}

void ParticleSystem::onDestroy() { listed_.leave(); }

void ParticleSystem::onWorldShift(const Vec3& offset) {
    // Local particles ride on the object, which has moved already.
    if (simulationSpace != SimulationSpace::World) return;
    for (Particle& p : particles_) p.position += offset;
}

}  // namespace tovrel
