/*
 * Decides each frame whether the hint prompt is due, from the shared run time and the failed
 * attempts read once in onStart. Showing it fills in the text, raises the shared flag and
 * schedules hideHintPrompt by name, which is why describe has to register that method under the
 * same name.
 */
#include "game/flow/HintHandler.h"

#include "engine/scene/Object.h"
#include "engine/ui/UiText.h"
#include "game/core/sphereControl.h"
#include "game/persistence/Saver.h"
#include "game/persistence/SharedState.h"

using namespace tovrel;

bool& HintHandler::hintIsShowing = sharedState.hintIsShowing;

void HintHandler::describe(Describer& d) {
    d.field("hintEnabled", hintEnabled);
    d.field("hint", hint);
    d.field("showHintAfterTime", showHintAfterTime);
    d.field("showHintAfterAttempts", showHintAfterAttempts);
    d.field("hintPrompt", hintPrompt);
    d.field("hintTextObject", hintTextObject);
    d.method("hideHintPrompt", this, &HintHandler::hideHintPrompt);
}

void HintHandler::onStart() {
    // A prompt left up when the last scene ended took its pending hide with it.
    hintIsShowing = false;
    numberOfFailedAttempts = Saver::getNumberOfFailedAttemptsForLevel(sphereControl::currentLevel);
}

void HintHandler::onFrame() {
    if (!hintEnabled || hintShown) return;
    // Either limit is enough, and reaching it exactly counts: with 30 the prompt is due at time
    // 30. A limit of -1 switches that test off.
    const bool byTime = showHintAfterTime != -1 && showHintAfterTime <= sharedState.time;
    const bool byAttempts =
        showHintAfterAttempts != -1 && showHintAfterAttempts <= static_cast<float>(numberOfFailedAttempts);
    if (byTime || byAttempts) showHintPrompt();
}

void HintHandler::showHintPrompt() {
    if (hintPrompt) hintPrompt->setActive(true);
    // hideHintPrompt leaves this set, so onFrame does not raise the prompt again.
    hintShown = true;
    hintIsShowing = true;
    if (UiText* text = hintTextObject ? hintTextObject->getComponent<UiText>() : nullptr) text->text = hint;
    invoke("hideHintPrompt", PROMPT_SECONDS);
}

void HintHandler::hideHintPrompt() {
    if (hintPrompt) hintPrompt->setActive(false);
    hintIsShowing = false;
}
