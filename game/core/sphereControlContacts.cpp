// The sphere's contacts and the level's end: red fails, the goal completes, falling too far fails; knocks are felt.
#include "game/core/sphereControl.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/physics/Collider.h"
#include "engine/physics/Contact.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/Engine.h"
#include "engine/services/CameraShake.h"
#include "engine/services/Log.h"
#include "game/core/FailFlash.h"
#include "game/core/LevelBounds.h"
#include "game/core/SphereReport.h"

using namespace tovrel;

namespace {

// A change under 2 is ignored, from 2 to just under 14 it is a light knock, and from 14 on it is a
// hard crash.
constexpr float kHitThreshold = 2;         // metres per second of change between two frames
constexpr float kHardCrashThreshold = 14;  // likewise

// The material a renderer shows (its own copy once it has been tinted).
std::shared_ptr<Material> shownMaterial(MeshRenderer* renderer) {
    if (!renderer) return nullptr;
    return renderer->sharedMaterial ? renderer->sharedMaterial : Materials::defaultMaterial();
}

// Matches the marker anywhere in the name, so a longer name that merely contains it counts too. A
// null material matches nothing.
bool nameContains(const std::shared_ptr<Material>& m, const char* marker) {
    return m && m->name.find(marker) != std::string::npos;
}

}  // namespace

// Red is tested before the goal, so an object that carries both the red tag and the goal's
// material fails the run. With input off the contact is dropped, which keeps an ended run from
// ending again.
void sphereControl::onContact(const Contact& contact) {
    if (ignoreInput) return;
    Object* other = contact.other.get();
    if (!other) return;
    const std::shared_ptr<Material> m = shownMaterial(other->getComponent<MeshRenderer>());
    const bool red = other->tag == "RedTag" || nameContains(m, "redMat");
    // Kept for touchedRed, which starts the flash at this point and then clears it.
    if (red && !contact.points.empty()) redContactPoint = contact.points.front().point;
    if (other->tag == "RedTag") {
        // Null asks for a plain red tint, whatever material the tagged object shows.
        touchedRed(nullptr);
    } else if (nameContains(m, "redMat")) {
        touchedRed(m);
    } else if (nameContains(m, "GoalMat")) {
        vibrateWithType(HapticType::Success);
        if (MeshRenderer* ball = ballRenderer()) ball->setMaterial(m);
        endLevel(true);
    }
}

// This path records no contact point, so the flash falls back to the sphere's own position.
void sphereControl::onTriggerEnter(const Collider& other) {
    if (!ignoreInput && other.object().tag == "RedTag") touchedRed(nullptr);
}

// Called by predictCollisionAfterExpansion for what the grown sphere would overlap, so red ends
// the run at the tap, before the sphere has grown into it. Once one collider has ended the run,
// ignoreInput makes the calls for the others return at once.
void sphereControl::predictRedCollision(Collider& col) {
    if (ignoreInput) return;
    const std::shared_ptr<Material> m = shownMaterial(col.object().getComponent<MeshRenderer>());
    if (col.object().tag == "RedTag" || nameContains(m, "redMat")) touchedRed(m);
}

void sphereControl::touchedRed(std::shared_ptr<Material> collMat) {
    if (MeshRenderer* ball = ballRenderer()) {
        if (collMat) {
            ball->setMaterial(std::move(collMat));
        } else {
            ball->material().color = Color::red();
        }
    }
    vibrateWithType(HapticType::Failure);
    // The flash has to start before endLevel, because GameSummary::showSummary holds its overlay
    // back only if a flash is already playing.
    FailFlash::play(engine(), redContactPoint.value_or(transform().position()));
    // Cleared so that a later failure without a contact point does not flash at this old place.
    redContactPoint.reset();
    endLevel(false);
}

void sphereControl::detectOutOfBounds() {
    if (isFreePlayLevel()) return;
    // Falling too far, rising or rolling away for ever: no way back either way.
    const Vec3 p = transform().position();
    // Without level bounds only the fall limit applies. This failure tints the ball but starts no
    // flash.
    if (p.y < LevelBounds::FALL_LIMIT || (levelBounds && !levelBounds->contains(p))) {
        if (MeshRenderer* ball = ballRenderer()) ball->material().color = Color::red();
        endLevel(false);
    }
}

void sphereControl::endLevel(bool completed) { endLevelWithScore(completed, sharedState.time, true); }

void sphereControl::endLevelWithDistance(bool completed, float distance) {
    endLevelWithScore(completed, distance, false);
}

// The score is either a time or a distance, and scoreIsTime travels with it so the reader knows
// which it got.
void sphereControl::endLevelWithScore(bool completed, float score, bool scoreIsTime) {
    // At a scale of 0.05 one second of game time takes twenty real seconds, so the world creeps on
    // behind the summary instead of freezing.
    engine().time().timeScale = 0.05f;
    if (gameUI) gameUI->setActive(false);
    // The run is over from here: a second end in the same step, or any later contact, finds input
    // off whether or not a summary reads the report.
    ignoreInput = true;
    LevelEndReader* summary = gameSummary ? gameSummary->getComponent<LevelEndReader>() : nullptr;
    if (summary)
        summary->readLevelEnd({currentLevel, completed, score, scoreIsTime});
    else
        log::info("The level ended but the scene has no summary to show it");
}

// Measures a knock as the larger change of velocity in x or y since the last call; z is left out.
// Falling at -10 and leaving at 6 is a change of 16, a hard crash with a shake of 16 / 15; going
// from -4 to 1 is a change of 5, a light hit.
void sphereControl::detectHardCrash() {
    const Vec3 v = sphereRigidbody ? sphereRigidbody->velocity() : Vec3(0);
    const Vec3 l = lastVelocity;
    const float d = std::max(std::abs(v.x - l.x), std::abs(v.y - l.y));
    if (d >= kHardCrashThreshold) {
        const double now = engine().time().gameTimeExact();
        if (now - lastFeltCrashAt_ < HARD_CRASH_COOLDOWN) {
            // A hard crash inside the cooldown gives no feedback at all, but the velocity is still
            // stored. Otherwise the next call would measure the same change again.
            lastVelocity = v;
            return;
        }
        lastFeltCrashAt_ = now;
        if (CameraShake* shake = CameraShake::instance(engine())) shake->shakeOnce(d / 15, 0.5f, 0.1f, 0.2f);
        playSoundEffect(hardImpactSound);
        lastCrashIntensity = d;
        // Zero restarts the dust burst that animateParticlesAfterCrash plays out.
        timeSinceCrash = 0;
        vibrateWithType(HapticType::MediumImpact);
    } else if (d >= kHitThreshold) {
        playSoundEffect(hitSound);
        vibrateWithType(HapticType::LightImpact);
    }
    lastVelocity = v;
}

void sphereControl::animateParticlesAfterCrash() {
    if (timeSinceCrash > PARTICLE_AFTER_CRASH_ANIMATION_LENGTH) return;
    timeSinceCrash += engine().time().deltaTime();
    const float f = clamp01(timeSinceCrash / PARTICLE_AFTER_CRASH_ANIMATION_LENGTH);
    // The count falls in a straight line to zero: after a crash of 16, halfway through the burst,
    // it is lerp(400, 0, 0.5), or 200 particles for this call.
    const int count = static_cast<int>(lerp(lastCrashIntensity * 25, 0, f));
    if (dustParticleSystem && count > 0) dustParticleSystem->emit(count);
}
