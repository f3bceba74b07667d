// The sphere's life: its scene references, set-up and frame loop. The rest of the class lives by
// concern in sphereControlInput.cpp, sphereControlSizeSteps.cpp, sphereControlContacts.cpp and
// sphereControlFeedback.cpp.
#include "game/core/sphereControl.h"

#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/PointLight.h"
#include "engine/render/TrailRenderer.h"
#include "engine/scene/Engine.h"
#include "engine/services/Log.h"
#include "game/core/LevelBounds.h"
#include "game/core/SphereReport.h"
#include "game/persistence/Saver.h"

using namespace tovrel;

// These are references into sharedState, not copies: ignoreInput = false in onCreate() changes the
// shared value itself.
std::int32_t& sphereControl::currentLevel = sharedState.currentLevel;
bool& sphereControl::noGravity = sharedState.noGravity;
bool& sphereControl::ignoreInput = sharedState.ignoreInput;

namespace {

// The hue the scenes' sphere effects are drawn in; levels shift them from here to their colour.
constexpr Color kBaseColor{0, 0.4302f, 1, 1};

}  // namespace

ParticleSystem* sphereControl::DustParticleSystem() const { return dustParticleSystem.get(); }
AudioSource* sphereControl::audioSource(int index) const {
    switch (index) {
        case 1:
            return audioSource1.get();
        case 2:
            return audioSource2.get();
        case 3:
            return audioSource3.get();
        default:
            return nullptr;
    }
}
Rigidbody* sphereControl::rigidbody() const { return sphereRigidbody.get(); }
SizeReader* sphereControl::sizeReader() const { return gameUI ? gameUI->getComponent<SizeReader>() : nullptr; }

void sphereControl::describe(Describer& d) {
    d.field("gameSummary", gameSummary);
    d.field("gameUI", gameUI);
    d.field("touchIndicator", touchIndicator);
    d.field("hitSound", hitSound);
    d.field("hardImpactSound", hardImpactSound);
    d.field("sizeChangeSound", sizeChangeSound);
    d.field("maxOrMinSizeErrorSound", maxOrMinSizeErrorSound);
    d.field("levelColor", levelColor);
}

// A missing child is logged and comes back as null; onStart() then goes on without that effect.
Object* sphereControl::sphereChild(const char* name) const {
    Object* child = object().find(name);
    if (!child) log::info(std::string("The sphere has no child named ") + name);
    return child;
}

MeshRenderer* sphereControl::ballRenderer() const {
    Object* ball = object().childCount() > 0 ? object().child(0) : nullptr;
    return ball ? ball->getComponent<MeshRenderer>() : nullptr;
}

// The flag outlives scene loads, so a true left by an earlier scene would keep onFrame() returning
// early in this one.
void sphereControl::onCreate() { ignoreInput = false; }

void sphereControl::onStart() {
    grownOverlaps_.reserve(32);
    sphereRigidbody = getComponent<Rigidbody>();
    sphereTransform = &transform();
    // The sphere's leaving ends the level (below); the world must not switch it off first.
    if (sphereRigidbody) sphereRigidbody->staysOutsideBounds = true;
    // isFreePlayLevel() reads currentLevel, so the level must be identified before this runs. In
    // free play levelBounds stays empty.
    if (!isFreePlayLevel()) levelBounds = LevelBounds::apply(engine());

    vibrationsEnabled = Saver::readVibrationsEnabled();

    // With the default levelColor, which equals kBaseColor, the difference is 0 and the effects
    // get no hue shift.
    const float hueDiff = rgbToHsv(levelColor).h - rgbToHsv(kBaseColor).h;

    for (int i = 0; i < 8; ++i) {
        const std::string name = "Trail" + std::to_string(i);
        Object* child = sphereChild(name.c_str());
        TrailRenderer* trail = child ? child->getComponent<TrailRenderer>() : nullptr;
        Trails[i] = trail;
        if (!trail) continue;
        TrailWidths[i] = trail->startWidth;
        trail->startColor = shiftHue(trail->startColor, hueDiff);
        trail->endColor = shiftHue(trail->endColor, hueDiff);
    }

    Object* pulses = sphereChild("ZGPulses");
    Object* glow = sphereChild("PulsingGlow");
    ZGPulse = pulses ? pulses->getComponent<ParticleSystem>() : nullptr;
    ZGPulseGlow = glow ? glow->getComponent<ParticleSystem>() : nullptr;
    if (noGravity) {
        if (pulses) pulses->setActive(true);
        if (glow) glow->setActive(true);
        if (sphereRigidbody) sphereRigidbody->useGravity = false;
    }

    if (MeshRenderer* ball = ballRenderer()) {
        Material& m = ball->material();
        m.setColor(Material::kEmissionColor, shiftHue(m.getColor(Material::kEmissionColor), hueDiff));
    }

    Object* dust = sphereChild("ParticleSystem");
    dustParticleSystem = dust ? dust->getComponent<ParticleSystem>() : nullptr;
    if (dustParticleSystem) {
        initialParticleEmitterSize = dustParticleSystem->shapeRadius;
        changeParticlesColor(hueDiff);
    }

    Object* light = sphereChild("MainPointLight");
    MainLight = light ? light->getComponent<PointLight>() : nullptr;

    // From and to are the same step and t is 1, so the start size applies at once instead of over
    // time. The trail widths and the emitter radius were recorded above, before this call, so they
    // hold the scene's own values.
    animateSizeChange(sLevel, sLevel, 1);

    audioSource1 = &object().addComponent<AudioSource>();
    audioSource2 = &object().addComponent<AudioSource>();
    audioSource3 = &object().addComponent<AudioSource>();
    setSFXVolume(Saver::readSFXVolume());

    engine().time().timeScale = 1;

    // Reported at the end of the set-up, so a reader that looks back at the sphere finds its
    // handles and size in place.
    if (SizeReader* hud = sizeReader()) hud->sizeChanged();
}

// Crash detection and its particles run ahead of the input gate, so they go on while input is
// ignored or level 0 still waits for its shrink prompt to be dismissed. Past the gate the tap is
// read first, so scalingLogic() already sees this frame's tap.
void sphereControl::onFrame() {
    detectHardCrash();
    animateParticlesAfterCrash();
    if (ignoreInput || (currentLevel == 0 && !sharedState.shrinkPromptDismissed)) return;
    detectUserInput();
    scalingLogic();
    detectOutOfBounds();
    // Once true it stays true, which ends the zero-gravity wait in isWaiting(). It is set before
    // the watch is updated, so a first size step counts in the same frame.
    sizeChanged = sizeChanged || scalingUp || scalingDown;
    stuckWatch.update(engine(), transform().position(), engine().time().deltaTime(), isWaiting(),
                      getComponent<Collider>());
    animateActiveTapIndicators();
    if (noGravity) ZGPulseLogic();
}

void sphereControl::onPhysicsStep() { calculateForces(); }

// While this is true the stuck watch resets each time it is updated, so time spent floating before
// the first size step never adds to its 4 seconds.
bool sphereControl::isWaiting() const {
    return (currentLevel == 0 && (!sharedState.shrinkPromptDismissed || sharedState.tutorialReminding)) ||
           (noGravity && !sizeChanged);
}

// The input and wait checks are repeated here because onFrame() stops updating the watch once
// input is ignored, and an earlier stuck result would otherwise stand.
bool sphereControl::isStuck() const { return !ignoreInput && !isWaiting() && stuckWatch.stuck(); }
