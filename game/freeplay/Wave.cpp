/*
 * Runs the loss test, the wave's speed-up and the progress report each frame, in that order. A
 * loss claimed by the test marks the run as ended, so the report in the same frame leaves the
 * outcome alone.
 */
#include "game/freeplay/Wave.h"

#include "engine/scene/Engine.h"
#include "game/core/sphereControl.h"
#include "game/core/LevelCatalogue.h"
#include "game/flow/GameUI.h"
#include "game/freeplay/ObjectsSine.h"

void Wave::describe(tovrel::Describer& d) {
    d.field("sphere", sphere);
    d.field("waveControl", waveControl);
}

void Wave::onStart() {
    sphereControl::currentLevel = LevelCatalogue::freePlayLevelOfScene("Wave");
    sine_.reset(waveControl ? waveControl->getComponent<ObjectsSine>() : nullptr);
    run_.bind(sphere.get());
}

void Wave::onFrame() {
    checkIfLost();
    // Adds up to 1 radian per second over 100 seconds of play.
    if (sine_) sine_->AnimationSpeed += SPEED_UP * engine().time().deltaTime();
    run_.showProgress(GameUI::time, true);
}

void Wave::checkIfLost() {
    if (!sphere) return;
    // The height is the level's own, wherever the world has been moved to.
    const float limit = LOSS_HEIGHT + engine().worldShiftTotal().y;
    // With a total shift of 1024 in y the limit is 1019.
    if (sphere->transform().position().y < limit) run_.endLevel(false);
}
