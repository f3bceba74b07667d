// The sphere's size steps: growing and shrinking one step, the jump on growth, and the zero-gravity lift by size.
#include "game/core/sphereControl.h"

#include <cmath>
#include <vector>

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/PointLight.h"
#include "engine/render/TrailRenderer.h"
#include "engine/scene/Engine.h"
#include "engine/services/Log.h"
#include "game/core/SphereReport.h"

using namespace tovrel;

namespace {

constexpr Vec3 kDefaultGravity{0, -9.81f, 0};

}  // namespace

void sphereControl::calculateForces() {
    if (!noGravity) return;
    setForce(liftLevel());
}

// During a size step the lift already follows the level being moved to, although sLevel itself
// changes only when gradualScale finishes.
int sphereControl::liftLevel() const {
    if (scalingUp) return sLevel + 1;
    if (scalingDown) return sLevel - 1;
    return sLevel;
}

void sphereControl::setForce(int level) {
    if (sphereRigidbody) sphereRigidbody->addForce(getAccelForceForLevel(level), ForceMode::Acceleration);
}

Vec3 sphereControl::getAccelForceForLevel(int level) {
    PhysicsWorld* world = Engine::hasCurrent() ? PhysicsWorld::of(Engine::current()) : nullptr;
    const Vec3 gravity = world ? world->gravity() : kDefaultGravity;
    return gravity * (static_cast<float>(level - 2) * -0.4f);
}

void sphereControl::growClicked() {
    if (sLevel < MAX_SLEVEL) {
        if (scalingDown) return;
        playSoundEffect(sizeChangeSound);
        scalingUp = true;
        // Must come before addJumpSpeed, which reads the jumpNormal and jumpStrength set here. It
        // can also end the level when red is within reach of the grown sphere.
        predictCollisionAfterExpansion();
        addJumpSpeed();
    } else if (sLevel == MAX_SLEVEL) {
        playSoundEffect(maxOrMinSizeErrorSound);
        if (SizeReader* hud = sizeReader()) hud->sizeRefused();
    }
}

void sphereControl::shrinkClicked() {
    if (sLevel >= 1) {
        if (scalingUp) return;
        playSoundEffect(sizeChangeSound);
        // Shrinking needs no prediction and no jump, since a smaller sphere reaches no new
        // surface.
        scalingDown = true;
    } else if (sLevel == 0) {
        playSoundEffect(maxOrMinSizeErrorSound);
        if (SizeReader* hud = sizeReader()) hud->sizeRefused();
    }
}

void sphereControl::scalingLogic() {
    if (scalingUp) {
        gradualScale(1);
    } else if (scalingDown) {
        gradualScale(-1);
    }
}

// Advances the running step by one frame. sLevel keeps the old level until the step is done, so
// sLevel + diff names the same target all the way through.
void sphereControl::gradualScale(int diff) {
    if (diff != 1 && diff != -1) {
        log::info("error with gradual scale val");
        return;
    }
    timeElapsed += engine().time().deltaTime();
    const float t = timeElapsed / animationDuration;
    animateSizeChange(sLevel, sLevel + diff, t);
    if (t >= 1) {
        // The call above has already drawn the final size, as t is clamped to 1 there. The level
        // changes before the HUD is told, so the HUD reads the new one.
        sLevel += diff;
        if (SizeReader* hud = sizeReader()) hud->sizeChanged();
        scalingUp = false;
        scalingDown = false;
        timeElapsed = 0;
    }
}

// Moves everything that depends on size together, so ball, trail, light, dust and rings stay in
// step. Halfway from level 1 to 2 the light has intensity 3.5 and range 19, between 18 and 20.
void sphereControl::animateSizeChange(int levelFrom, int LevelTo, float t) {
    t = clamp01(t);
    const float from = static_cast<float>(levelFrom);
    const float to = static_cast<float>(LevelTo);
    const float scale = lerp(sizeForLevel(levelFrom), sizeForLevel(LevelTo), t);
    if (sphereTransform) sphereTransform->localScale = Vec3(scale);
    if (Trails[0]) Trails[0]->startWidth = lerp(TrailWidths[0] * (1 + from), TrailWidths[0] * (1 + to), t);
    if (MainLight) {
        MainLight->intensity = lerp(from + 2, to + 2, t);
        MainLight->range = lerp(2 * (from + 1) + 14, 2 * (to + 1) + 14, t);
    }
    if (dustParticleSystem)
        dustParticleSystem->shapeRadius =
            lerp(initialParticleEmitterSize * (1 + from), initialParticleEmitterSize * (1 + to), t);
    if (noGravity) {
        const float ring = lerp(pulseSizeForLevel(levelFrom), pulseSizeForLevel(LevelTo), t);
        if (ZGPulse) ZGPulse->transform().localScale = Vec3(ring);
        if (ZGPulseGlow) ZGPulseGlow->transform().localScale = Vec3(ring);
    }
}

// Finds the nearest surface the sphere would touch one level larger, and from it the direction and
// strength of the jump. The search radius is half a unit more than the current radius used in the
// strength formula below: 1.5 against 1 at level 1.
void sphereControl::predictCollisionAfterExpansion() {
    const Vec3 p = transform().position();
    const float grownRadius = static_cast<float>(sLevel + 2) * 0.5f;
    PhysicsWorld* world = PhysicsWorld::of(engine());
    std::vector<Collider*>& found = grownOverlaps_;
    // The buffer is reused between taps, so colliders from the last search must go first.
    found.clear();
    if (world) world->overlapSphere(p, grownRadius, found, 1);

    float smallest = 0;
    bool any = false;
    for (Collider* col : found) {
        // Held weakly: ending the level may deactivate or destroy objects along the way.
        Handle<Collider> guard(col);
        predictRedCollision(*col);
        if (!guard) continue;
        const Vec3 c = col->closestPoint(p);
        const float d = glm::length(c - p);
        if (!any || d < smallest) {
            smallest = d;
            // Points from the surface to the sphere's centre and is not normalised: its length is
            // the distance, which addJumpSpeed allows for.
            jumpNormal = p - c;
            any = true;
        }
    }
    if (!any) {
        // With nothing in reach the push becomes zero, and addJumpSpeed leaves the velocity as it
        // was.
        jumpNormal = Vec3(0);
        jumpStrength = 0;
        return;
    }
    // Full strength when the surface touches the sphere, fading with the gap: at level 1 a
    // distance of 1 gives 1, and a distance of 1.4 gives 0.6.
    jumpStrength = clamp01(static_cast<float>(sLevel + 1) * 0.5f - smallest + 1);
}

void sphereControl::addJumpSpeed() {
    if (!sphereRigidbody) return;
    const Vec3 v = sphereRigidbody->velocity();
    // Larger spheres get a smaller factor, 1 at level 0 and 0.54 at level 2, which partly offsets
    // their longer jumpNormal.
    const float k = 1 - 0.23f * static_cast<float>(sLevel);
    const Vec3 push = jumpNormal * jumpStrength * JUMP_STRENGTH * k;
    const Vec3 away = v + push;
    const Vec3 towards = v - push;
    // Already moving away from the surface: half a push further. Otherwise the full push into it.
    // Rolling on a surface leaves only solver noise along its normal; that counts as moving along
    // it, so the same tap gives the same jump every time.
    const float normalLength = glm::length(jumpNormal);
    // Divided by the length because jumpNormal is not a unit vector. A zero normal has no
    // direction and counts as no speed, which also avoids dividing by zero.
    const float normalSpeed = normalLength > 0 ? glm::dot(v, jumpNormal) / normalLength : 0.0f;
    const bool movingAlong = std::abs(normalSpeed) < ALONG_SURFACE_SPEED;
    // The first sum is longer exactly when velocity and push point the same way, so this compares
    // direction, not speed.
    if (!movingAlong && glm::length(away) > glm::length(towards)) {
        sphereRigidbody->setVelocity(v + push * 0.5f);
    } else {
        sphereRigidbody->setVelocity(towards);
    }
}
