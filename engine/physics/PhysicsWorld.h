#pragma once
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "engine/math/Math.h"
#include "engine/physics/Collider.h"
#include "engine/scene/Engine.h"

namespace tovrel {

class Collider;
class Rigidbody;

constexpr uint32_t kAllLayers = 0xFFFFFFFFu;
constexpr uint32_t layerBit(int layer) { return layer >= 0 && layer < 32 ? (1u << layer) : 0u; }

enum class QueryTriggers { Include, Ignore };

struct RaycastHit {
    Vec3 point{0};
    Vec3 normal{0};
    float distance = 0;  // metres from the ray's origin
    Collider* collider = nullptr;
};

struct PhysicsStats {
    size_t colliders = 0;  // registered colliders
    size_t bodies = 0;     // registered rigid bodies
    size_t contacts = 0;   // touching collider pairs after the last step
};

// The rigid-body world. Each engine physics step advances it by exactly one fixed step (no substeps,
// no interpolation); the same scene and inputs give the same motion bit for bit. Contacts and
// trigger entries are delivered after the step, in a fixed order, never from inside the solver.
class PhysicsWorld final : public EngineSystem {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The engine's world, or nullptr when it runs without physics.
    static PhysicsWorld* of(Engine& engine) { return engine.system<PhysicsWorld>(); }

    Vec3 gravity() const;  // metres per second squared; (0, -9.81, 0) by default
    void setGravity(const Vec3& g);

    // Which layers (0 to 31) collide; all do by default. Symmetric.
    void setLayerCollision(int layerA, int layerB, bool collide);
    bool layersCollide(int layerA, int layerB) const;

    // Every active collider overlapping the ball (touching counts), on the layers of the mask,
    // ordered by creation. Triggers are included unless asked otherwise.
    std::vector<Collider*> overlapSphere(const Vec3& center, float radius, uint32_t layerMask = kAllLayers,
                                         QueryTriggers triggers = QueryTriggers::Include);
    // The same into `out` (emptied first), whose storage a caller keeps from call to call.
    void overlapSphere(const Vec3& center, float radius, std::vector<Collider*>& out, uint32_t layerMask = kAllLayers,
                       QueryTriggers triggers = QueryTriggers::Include);
    // The same in the world as the last step left it, which is all this one costs (the others
    // first bring every collider and body up to date): a collider moved, resized or switched on
    // since is looked for within the bounds the step left it; one switched off since is left out.
    void overlapSphereAsStepped(const Vec3& center, float radius, std::vector<Collider*>& out,
                                uint32_t layerMask = kAllLayers, QueryTriggers triggers = QueryTriggers::Include);
    // The nearest hit along the ray; false when nothing is hit.
    bool raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit,
                 float maxDistance = std::numeric_limits<float>::infinity(), uint32_t layerMask = kAllLayers,
                 QueryTriggers triggers = QueryTriggers::Include);

    PhysicsStats stats() const;

    // Bodies whose centre leaves this box are taken out of the world: their object is switched
    // off, so they meet nothing any more (a body marked to stay outside is left alone). None by
    // default; a new scene clears it, and a world shift moves it along.
    void setBounds(std::optional<Aabb> box) { bounds_ = box; }
    const std::optional<Aabb>& bounds() const { return bounds_; }
    // The box around every collider that is switched on; nothing when there is none.
    std::optional<Aabb> collidersBox() const;
    // What a benchmark sets beside a whole frame of the same run, summed while timing is on: the
    // wall time of the world's own steps (contact delivery included), or of Bullet's own
    // stepSimulation inside them, the floor a frame stands on. One at a time, so a frame carries
    // the clock reads of one; off by default: no clock is read.
    enum class StepTiming { Off, WorldSteps, BulletSteps };
    void enableStepTiming(StepTiming what = StepTiming::WorldSteps) { timing_ = what; }
    double stepSeconds() const { return stepSeconds_; }
    double bulletStepSeconds() const { return bulletStepSeconds_; }
    // A body became non-finite in this scene (logged once); the run cannot go on meaningfully.
    bool faulted() const;

    // EngineSystem
    void physicsStep(Engine& engine, float stepSeconds) override;
    void afterPhysics(Engine& engine) override;
    // Show moving bodies between their last two step poses (on by default).
    bool interpolate = true;
    void sceneUnloading(Engine& engine) override;
    void sceneLoaded(Engine& engine) override;
    // Every Bullet object, its last step poses and its contact points move with the scene, so
    // bodies keep their motion and contacts carry on as if nothing had happened.
    void worldShifted(Engine& engine, const Vec3& offset) override;

    // Called by the components.
    void addCollider(Collider& c);
    void removeCollider(Collider& c);
    void addBody(Rigidbody& b);
    void removeBody(Rigidbody& b);
    struct Impl;

private:
    void step(float stepSeconds);
    void retireBodiesOutsideBounds();

    std::unique_ptr<Impl> impl_;
    StepTiming timing_ = StepTiming::Off;
    double stepSeconds_ = 0;
    double bulletStepSeconds_ = 0;
    std::optional<Aabb> bounds_;
};

}  // namespace tovrel
