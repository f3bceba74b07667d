/*
 * Runs the level clock, the size indicator and the pause state of one scene. onCreate identifies
 * the level, onStart zeroes the clock and looks up components, and onFrame then handles keys,
 * advances the time, toggles the restart hint and rewrites the chronometer. Size reports arrive
 * separately through setStateIndicator and blinkStateIndicator, which may come before onStart and
 * so trigger the look-ups themselves. Pausing and continuing are mirror images: both set `paused`,
 * sphereControl::ignoreInput and the engine's time scale together, so a change to one side needs
 * its counterpart in the other.
 */
#include "game/flow/GameUI.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/input/Input.h"
#include "engine/scene/Engine.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiText.h"
#include "game/core/ButtonHaptic.h"
#include "game/core/Controls.h"
#include "game/core/LevelCatalogue.h"
#include "game/core/LevelLoader.h"
#include "game/core/LevelStream.h"
#include "game/core/sphereControl.h"
#include "game/flow/HintHandler.h"
#include "game/persistence/Saver.h"

using namespace tovrel;

// Both are references into sharedState, so a write here is seen by whatever else reads that state,
// and the values outlive a single GameUI. That is why onCreate and onStart reset them.
float& GameUI::time = sharedState.time;
bool& GameUI::overrideChronometer = sharedState.overrideChronometer;

namespace {

std::string twoDigits(std::int64_t n) { return n < 10 ? "0" + std::to_string(n) : std::to_string(n); }

void show(const Handle<Object>& o, bool visible) {
    if (o) o->setActive(visible);
}

}  // namespace

// Drops the fraction, then splits into minutes and seconds: 75.9 becomes 75 and reads "01:15",
// 6000 reads "100:00". NaN and infinities read "00:00".
std::string GameUI::getReadableTime(float t) {
    // Casting a float out of the integer range is undefined; such clocks read as the nearest end.
    double whole = std::isfinite(t) ? std::trunc(static_cast<double>(t)) : 0.0;
    // Halving the limits keeps the cast below in range: the largest int64 itself would round up to
    // 2^63 as a double, one past what the type holds.
    whole = std::clamp(whole, static_cast<double>(std::numeric_limits<std::int64_t>::min() / 2),
                       static_cast<double>(std::numeric_limits<std::int64_t>::max() / 2));
    const auto seconds = static_cast<std::int64_t>(whole);
    return twoDigits(seconds / 60) + ":" + twoDigits(seconds % 60);
}

std::string GameUI::sizeToArrows(int sphereSize) {
    switch (sphereSize) {
        case 0:
            return "↓↓";
        case 1:
            return "↓";
        case 3:
            return "↑";
        case 4:
            return "↑↑";
        default:
            return "neutral";
    }
}

// Lit steps are the size plus one, so size 1 lights two of the five bars. Any size outside 0 to 4
// looks like the middle size, 2, just as sizeToArrows treats it.
GameUI::BadgeLook GameUI::badgeLook(int sphereSize) {
    switch (sphereSize) {
        case 0:
            return {1, "arrowDown", 1.0f};
        case 1:
            return {2, "arrowDown", 0.62f};
        case 3:
            return {4, "arrowUp", 0.62f};
        case 4:
            return {5, "arrowUp", 1.0f};
        default:
            return {3, "circle", 0.34f};
    }
}

void GameUI::showBadge(int sphereSize, bool zeroGravity) {
    const BadgeLook look = badgeLook(sphereSize);
    if (sizeGauge) {
        int step = 0;
        // `step` advances only for children that carry a UiImage, so other children in the gauge
        // do not use up a lit step.
        for (const auto& bar : sizeGauge->children())
            if (auto* image = bar->getComponent<UiImage>()) image->color = step++ < look.litSteps ? GAUGE_LIT : GAUGE_UNLIT;
    }
    if (stateBadge) {
        if (auto* r = stateBadge->getComponent<UiRect>()) {
            // The laid-out width is kept on the first call, with -1 meaning not read yet. Each
            // later width is computed from it, so repeated zero-gravity calls do not add up: a
            // width of 200 gives 296 every time, and 200 again under gravity.
            if (badgeWidth_ < 0) badgeWidth_ = r->sizeDelta.x;
            // Pivoted at its right edge, so it grows away from the screen's edge.
            r->sizeDelta.x = badgeWidth_ + (zeroGravity ? ARROW_ROOM : 0);
        }
    }
    if (!pulseArrow) return;
    pulseArrow->setActive(zeroGravity);
    if (!zeroGravity) return;
    if (auto* image = pulseArrow->getComponent<UiImage>()) image->shape = look.arrowShape;
    if (auto* r = pulseArrow->getComponent<UiRect>()) {
        // Kept once for the same reason as the badge width: scaling the current size instead would
        // shrink the arrow on every call. The height serves for both sides, so 100 at scale 0.62
        // gives a 62 by 62 arrow.
        if (arrowSize_ < 0) arrowSize_ = r->sizeDelta.y;
        r->sizeDelta = Vec2(arrowSize_ * look.arrowScale, arrowSize_ * look.arrowScale);
    }
}

void GameUI::describe(Describer& d) {
    d.field("chronometerText", chronometerText);
    d.field("sphere", sphere);
    d.field("pauseButton", pauseButton);
    d.field("playButton", playButton);
    d.field("pauseMenu", pauseMenu);
    d.field("stateIndicator", stateIndicator);
    d.field("stateBadge", stateBadge);
    d.field("sizeGauge", sizeGauge);
    d.field("pulseArrow", pulseArrow);
    d.field("hintPrompt", hintPrompt);
    d.field("hintPanel", hintPanel);
    d.field("restartHint", restartHint);
    // blinkStateIndicator invokes this method by its name as a string, so the two spellings must
    // stay the same.
    d.method("resetStateIndicator", this, &GameUI::resetStateIndicator);
    d.method("setStateIndicator", this, &GameUI::setStateIndicator);
    d.method("blinkStateIndicator", this, &GameUI::blinkStateIndicator);
    d.method("PauseGameNormal", this, &GameUI::PauseGameNormal);
    d.method("PauseGameForHint", this, &GameUI::PauseGameForHint);
    d.method("ContinueGame", this, &GameUI::ContinueGame);
    d.method("RestartLevel", this, &GameUI::RestartLevel);
    d.method("GoToMenu", this, &GameUI::GoToMenu);
}

void GameUI::onCreate() {
    // An override left by the previous level would otherwise keep this level's clock from being
    // written.
    overrideChronometer = false;
    // A hint prompt still up when the last scene ended never got its hide.
    HintHandler::hintIsShowing = false;
    identifyLevelFromSceneName(engine().activeSceneName());
    startLevelStream(engine().activeSceneName());
}

void GameUI::onStart() {
    time = 0;
    findReferences();
}

void GameUI::findReferences() {
    // Set even when some look-ups give null, so indicatorText does not search again on each call;
    // onStart still repeats the search once.
    referencesFound = true;
    sphereControlRef = sphere ? sphere->getComponent<sphereControl>() : nullptr;
    stateIndicatorText = stateIndicator ? stateIndicator->getComponent<UiText>() : nullptr;
    chronometer = chronometerText ? chronometerText->getComponent<UiText>() : nullptr;
}

UiText* GameUI::indicatorText() {
    if (!referencesFound) findReferences();
    return stateIndicatorText.get();
}

void GameUI::onFrame() {
    if (const Input* in = engine().system<Input>()) {
        // A player who switched away must not come back to a lost run; only they resume it.
        if (in->focusLost() && !paused) {
            // Being in the first branch, a focus loss also swallows a pause key pressed in the
            // same frame, which would otherwise continue the game at once.
            PauseGameNormal();
        } else if (controls::pausePressed(*in)) {
            if (paused)
                ContinueGame();
            else
                PauseGameNormal();
        }
        // Leaves the frame right after asking for the scene, so the clock and texts of the level
        // being left are not touched again.
        if (controls::restartPressed(*in)) {
            RestartLevel();
            return;
        }
    }
    time += engine().time().deltaTime();
    // A stuck sphere is shown the way out; it goes again once the sphere moves or the game pauses.
    const bool stuck = !paused && sphereControlRef && sphereControlRef->isStuck();
    // Acts only on a change, so the hint object is switched once when the sphere gets stuck and
    // once when it is freed, not every frame.
    if (stuck != restartHintShown) {
        show(restartHint, stuck);
        restartHintShown = stuck;
    }
    if (!overrideChronometer && chronometer) {
        // The clock shows whole seconds: its text is made again only when it would read otherwise.
        const float second = std::isfinite(time) ? std::trunc(time) : 0.0f;
        // Comparing the text as well catches a chronometer that something else has written to: the
        // clock is restored even within the same second. The stored second starts at -1, so the
        // first frame at 0 already writes.
        if (second != chronometerSecond_ || chronometer->text != chronometerShown_) {
            chronometer->text = getReadableTime(time);
            chronometerSecond_ = second;
            chronometerShown_ = chronometer->text;
        }
    }
}

void GameUI::setStateIndicator() {
    if (sphereControl::noGravity) {
        set0gIndicator();
    } else {
        setIndicator();
    }
}

void GameUI::setIndicator() {
    // Must come before the sphere is tested, since this call may be what fills sphereControlRef.
    UiText* text = indicatorText();
    if (!sphereControlRef || !text || !stateIndicator->activeInHierarchy()) return;
    static const char* const kLabels[] = {"XS", "S", "M", "L", "XL"};
    const int s = sphereControlRef->SLevel();
    const char* label = s >= 0 && s <= 4 ? kLabels[s] : "M";
    text->text = std::string("[ ") + label + " ]";
    showBadge(s, false);
}

void GameUI::set0gIndicator() {
    UiText* text = indicatorText();
    // The arrows follow the sphere's size, so without a sphere there is nothing to show.
    if (!sphereControlRef || !text || !stateIndicator->activeInHierarchy()) return;
    text->text = "[ " + sizeToArrows(sphereControlRef->SLevel()) + " ]";
    showBadge(sphereControlRef->SLevel(), true);
}

void GameUI::blinkStateIndicator() {
    if (UiText* text = indicatorText()) text->color = Color(1, 0, 0, 0.75f);
    invoke("resetStateIndicator", 0.2f);
}

void GameUI::resetStateIndicator() {
    if (UiText* text = indicatorText()) text->color = Color(1, 1, 1, 1);
}

void GameUI::PauseGameNormal() { PauseGame(false); }

void GameUI::PauseGameForHint() {
    // Opening the hint starts the level's count of failed attempts again from zero.
    Saver::saveNumberOfFailedAttemptsForLevel(sphereControl::currentLevel, 0);
    PauseGame(true);
}

void GameUI::PauseGame(bool toShowHint) {
    vibrateButtonPress();
    paused = true;
    sphereControl::ignoreInput = true;
    engine().time().timeScale = 0;
    show(pauseButton, false);
    show(playButton, true);
    if (!toShowHint) {
        // The prompt never lies over the pause panel's buttons.
        if (hintPrompt && hintPrompt->activeSelf() && HintHandler::hintIsShowing) {
            // Only set here, never cleared, so pausing again while already paused still remembers
            // the prompt hidden the first time.
            promptHeldByPause_ = true;
            show(hintPrompt, false);
            HintHandler::hintIsShowing = false;
        }
        show(pauseMenu, true);
    } else {
        // The panel takes the prompt's place, so ContinueGame must not bring the prompt back.
        promptHeldByPause_ = false;
        show(hintPrompt, false);
        HintHandler::hintIsShowing = false;
        show(hintPanel, true);
    }
}

void GameUI::ContinueGame() {
    vibrateButtonPress();
    paused = false;
    sphereControl::ignoreInput = false;
    engine().time().timeScale = 1;
    show(pauseButton, true);
    show(playButton, false);
    show(pauseMenu, false);
    // A prompt the pause menu covered comes back for the rest of its time; any other is done.
    show(hintPrompt, promptHeldByPause_);
    // The flag is read for the prompt and for hintIsShowing before it is cleared, which keeps the
    // two in agreement.
    HintHandler::hintIsShowing = promptHeldByPause_;
    promptHeldByPause_ = false;
    show(hintPanel, false);
}

void GameUI::RestartLevel() {
    vibrateButtonPress();
    // The paused clock must not follow the player into the next scene.
    engine().time().timeScale = 1;
    engine().loadScene(engine().activeSceneName());
}

void GameUI::GoToMenu() {
    vibrateButtonPress();
    LevelLoader::openMenuScene(engine());
}
