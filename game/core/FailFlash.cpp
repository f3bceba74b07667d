/*
 * Builds the fail effect from two root objects, a tinted canvas and a spark burst, and runs the
 * tint's fade. play() creates both and hands the tint to the flash component, whose onFrame() then
 * counts real time, updates the alpha and destroys the canvas root. The roots are found again by
 * name, so no pointer to a running flash is kept.
 */
#include "game/core/FailFlash.h"

#include "engine/render/ParticleSystem.h"
#include "engine/scene/Engine.h"
#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiRect.h"

using namespace tovrel;

namespace {
constexpr const char* kFlashName = "FailFlash";
constexpr const char* kSparksName = "FailSparks";
constexpr int kAboveEverything = 1000;  // canvas order: over the HUD and the summary
}  // namespace

FailFlash& FailFlash::play(Engine& engine, const Vec3& contact) {
    // Both roots are looked up separately because the flash removes only its own; the sparks of an
    // earlier call may still be there.
    if (Object* old = engine.findRoot(kFlashName)) engine.destroy(*old);
    if (Object* old = engine.findRoot(kSparksName)) engine.destroy(*old);

    Object& root = engine.createObject(kFlashName);
    root.addComponent<UiCanvas>().sortOrder = kAboveEverything;
    Object& tintObject = engine.createObject("Tint", &root);
    auto& rect = tintObject.addComponent<UiRect>();
    // Anchors at opposite corners with no extra size stretch the tint over its whole parent.
    rect.anchorMin = {0, 0};
    rect.anchorMax = {1, 1};
    rect.sizeDelta = {0, 0};
    auto& tint = tintObject.addComponent<UiImage>();
    tint.color = {1.0f, 0.12f, 0.1f, kPeakAlpha};
    tint.raycastTarget = false;  // the summary's buttons under it take taps at once
    auto& flash = root.addComponent<FailFlash>();
    flash.tint_ = Handle<UiImage>(&tint);

    Object& sparksObject = engine.createObject(kSparksName);
    sparksObject.transform().setPosition(contact);
    auto& sparks = sparksObject.addComponent<ParticleSystem>();
    sparks.looping = false;
    sparks.playOnAwake = false;
    // With no steady emission and no looping, the explicit emit() below is the only source of
    // particles.
    sparks.emissionRate = 0;
    sparks.simulationSpace = SimulationSpace::World;
    sparks.startLifetime = 2.5f;  // seconds of slowed game time
    sparks.startSpeed = 7;
    sparks.startSize = 0.14f;
    sparks.startColor = {1.0f, 0.25f, 0.15f, 1};
    sparks.shapeRadius = 0.35f;
    sparks.emitFromShell = true;
    sparks.drag = 0.6f;
    sparks.maxParticles = kSparks;
    sparks.additive = true;
    sparks.emit(kSparks);
    return flash;
}

bool FailFlash::playing(const Engine& engine) {
    const Object* root = engine.findRoot(kFlashName);
    const FailFlash* flash = root ? root->getComponent<FailFlash>() : nullptr;
    return flash && flash->elapsed_ < kDuration;
}

// Squaring the time left makes the fade quick at first and soft at the end: after 0.3 s half is
// left, giving 0.55 * 0.25 = 0.1375.
float FailFlash::alpha() const {
    const float left = 1 - clamp01(elapsed_ / kDuration);
    return kPeakAlpha * left * left;
}

void FailFlash::onFrame() {
    elapsed_ += engine().time().unscaledDeltaTime();
    if (UiImage* tint = tint_.get()) tint->color.a = alpha();
    // Takes the Tint child and this component with it, so nothing may follow that uses the flash.
    if (elapsed_ >= kDuration) engine().destroy(object());
}
