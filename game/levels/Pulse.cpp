/*
 * Reads the image's hue and saturation once, then rebuilds its colour each frame from a
 * sine-driven brightness.
 */
#include "game/levels/Pulse.h"

#include <cmath>

#include "engine/scene/Engine.h"
#include "engine/services/Log.h"
#include "engine/ui/UiImage.h"

using namespace tovrel;

void Pulse::onStart() {
    imageComponent = getComponent<UiImage>();
    if (!imageComponent) {
        log::info("Pulse on " + object().path() + ": no image to pulse");
        return;
    }
    const Hsv hsv = rgbToHsv(imageComponent->color);
    initialH = hsv.h;
    initialS = hsv.s;
}

void Pulse::onFrame() {
    time += engine().time().deltaTime();
    if (!imageComponent) return;
    // Swings between 0.6 and 1.0, one breath taking about 4.2 seconds.
    const float v = 0.8f + std::sin(1.5f * time) / 5;
    imageComponent->color = hsvToRgb({initialH, initialS, v});
}
