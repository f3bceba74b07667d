// The sphere's feedback: hue shifts towards the level colour, zero-gravity pulses, the tap indicator, sounds and haptics.
#include "game/core/sphereControl.h"

#include <algorithm>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/Engine.h"
#include "engine/ui/UiImage.h"

using namespace tovrel;

float sphereControl::normalizeHue(float input) {
    if (input >= 1) return input - 1;
    if (input < 0) return input + 1;
    return input;
}

Color sphereControl::shiftHue(const Color& input, float offset) {
    Hsv hsv = rgbToHsv(input);
    hsv.h = normalizeHue(hsv.h + offset);
    Color out = hsvToRgb(hsv);
    // The hue conversion carries no alpha, so the input's own is put back.
    out.a = input.a;
    return out;
}

void sphereControl::changeParticlesColor(float hueDiff) {
    if (!dustParticleSystem) return;
    const Gradient& old = dustParticleSystem->colorOverLifetime;
    std::vector<GradientColorKey> keys = old.colorKeys();
    for (GradientColorKey& key : keys) key.color = shiftHue(key.color, hueDiff);
    // The new gradient is built in full, alpha keys included, before the assignment replaces the
    // one that old refers to.
    dustParticleSystem->colorOverLifetime = Gradient(std::move(keys), old.alphaKeys());
}

void sphereControl::ZGPulseLogic() {
    if (!ZGPulse || !sphereRigidbody) return;
    const float spin = glm::length(sphereRigidbody->angularVelocity());
    // The radius shrinks as the ball spins faster: 0.23 at rest, 0.14 at a spin of 2, and zero
    // from about 5.1 on, where max keeps it from turning negative.
    ZGPulse->shapeRadius = std::max(0.23f - 0.045f * spin, 0.0f);
}

void sphereControl::startTapAnimation(AnimType type, float x, float y) {
    if (touchIndicator) {
        touchIndicator->transform().setPosition(Vec3(x, y, 0));
        touchIndicator->setActive(true);
    }
    // Replaces a running animation, so the latest tap is the one animated. Without an indicator
    // the record is still made, and animateActiveTapIndicators skips it.
    activeIndicator.emplace(touchIndicator, sharedState.time, type);
}

void sphereControl::animateActiveTapIndicators() {
    if (!activeIndicator || !activeIndicator->indicator) return;
    const float now = sharedState.time;
    // The extra 0.1 leaves room for a frame with f at 1, which brings alpha to 0. Stopping right
    // at tapAnimLength could leave the indicator faintly visible.
    if (activeIndicator->animationStartTime + tapAnimLength + 0.1f < now) return;
    const float f = clamp01((now - activeIndicator->animationStartTime) / tapAnimLength);
    const float scale = activeIndicator->type == AnimType::Grow ? lerp(1, 2, f) : lerp(2, 1, f);
    activeIndicator->indicator->transform().localScale = Vec3(scale);
    if (UiImage* image = activeIndicator->imageComponent.get()) image->color.a = lerp(0.25f, 0, f);
}

// Takes the first source that is idle, so up to three sounds overlap. When none is free, the sound
// on audioSource1 is cut off for the new one.
void sphereControl::playSoundEffect(const AudioClipPtr& soundEffect) {
    for (AudioSource* source : {audioSource1.get(), audioSource2.get(), audioSource3.get()}) {
        if (source && !source->isPlaying()) {
            source->clip = soundEffect;
            source->play();
            return;
        }
    }
    if (AudioSource* first = audioSource1.get()) {
        first->stop();
        first->clip = soundEffect;
        first->play();
    }
}

void sphereControl::setSFXVolume(float input) {
    for (AudioSource* source : {audioSource1.get(), audioSource2.get(), audioSource3.get()})
        if (source) source->volume = input * VOL_SFX_MULTI;
}

void sphereControl::vibrateWithType(HapticType type) {
    if (vibrationsEnabled) Haptics::play(type);
}
