/*
 * Stages the tutorial from the sphere's x and a few timers, where -1 means not started. onFrame()
 * goes through the stages in order: the first text, the shrink prompt, the answer to it, then the
 * later text and the right panel. The flags set by one stage open the next. After the answer,
 * remindWhenBlocked() can bring the left panel back, and tutorialReminding keeps the timed hiding
 * of that panel from working against it.
 */
#include "game/levels/IntroLevelScript.h"

#include <cmath>

#include "engine/input/Input.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Engine.h"
#include "engine/ui/UiText.h"
#include "game/core/Controls.h"
#include "game/core/TapZones.h"
#include "game/core/sphereControl.h"

using namespace tovrel;

namespace {

void show(const Handle<Object>& o, bool visible) {
    if (o) o->setActive(visible);
}

bool isActive(const Handle<Object>& o) { return o && o->activeInHierarchy(); }

// The scale swings between 0.9 and 1.1; an inactive icon keeps its last one.
void pulse(const Handle<Object>& icon, float speed, float totalTime) {
    if (!isActive(icon)) return;
    const float s = 1 + 0.1f * std::sin(speed * totalTime);
    icon->transform().localScale = Vec3(s, s, 0);
}

}  // namespace

void IntroLevelScript::describe(Describer& d) {
    d.field("youdontfitText", youdontfitText);
    d.field("leftPanel", leftPanel);
    d.field("leftPaneltext", leftPaneltext);
    d.field("leftPanelIcon", leftPanelIcon);
    d.field("rightPanel", rightPanel);
    d.field("rightPaneltext", rightPaneltext);
    d.field("rightPanelIcon", rightPanelIcon);
    d.field("goodjobtext", goodjobtext);
    d.field("sphere", sphere);
}

void IntroLevelScript::onStart() {
    sphereControl::currentLevel = 0;
    // Both flags live in sharedState and outlast this component, so without the reset a replay
    // would start with the prompt already answered.
    shrinkPromptDismissed = false;
    sharedState.tutorialReminding = false;
    body_.reset(sphere ? sphere->getComponent<Rigidbody>() : nullptr);
    // Kept now because the answer overwrites the text, and the reminder has to put it back.
    if (UiText* text = leftPaneltext ? leftPaneltext->getComponent<UiText>() : nullptr) promptText = text->text;
}

void IntroLevelScript::showReminder(bool visible) {
    // remindWhenBlocked() asks for false on every frame the sphere is not blocked. Without this
    // return those calls would also hide the shrink prompt and its answer.
    if (visible == sharedState.tutorialReminding) return;
    sharedState.tutorialReminding = visible;
    show(leftPanel, visible);
    show(leftPaneltext, visible);
    show(leftPanelIcon, visible);
    if (UiText* text = leftPaneltext ? leftPaneltext->getComponent<UiText>() : nullptr)
        text->text = visible ? promptText : ANSWERED_TEXT;
}

void IntroLevelScript::remindWhenBlocked(float x, float dt) {
    const sphereControl* s = sphere ? sphere->getComponent<sphereControl>() : nullptr;
    const bool inFront =
        shrinkPromptDismissed && s && s->SLevel() > SMALLEST_THAT_FITS && x > BLOCKED_FROM_X && x < BLOCKED_TO_X;
    // Along the level only: a sphere grown while under the passage is squeezed and bobs up and down.
    const bool resting = inFront && std::fabs(x - restingAtX) < BLOCKED_REACH;
    // The mark stays put while the sphere rests, so slow creeping adds up: from a mark at 20, x =
    // 20.2 still counts as rest, while 20.3 moves the mark and starts the timer again.
    if (!resting) restingAtX = x;
    const bool blocked = inFront && resting;
    blockedFor = blocked ? blockedFor + dt : 0;
    // While the sphere is blocked but the time is not yet up, neither branch runs and the panel
    // stays as it is.
    if (blockedFor > BLOCKED_SECONDS)
        showReminder(true);
    else if (!blocked)
        showReminder(false);
}

void IntroLevelScript::animateYouDontFit() {
    if (!youdontfitText) return;
    Transform& t = youdontfitText->transform();
    // At 60 frames per second each frame covers 45 / 60 = 0.75 of the distance left.
    t.setPosition(lerp(t.position(), YOU_DONT_FIT_REST, YOU_DONT_FIT_APPROACH * engine().time().deltaTime()));
}

bool IntroLevelScript::answeredThisFrame() const {
    const Input* input = engine().system<Input>();
    if (!input) return false;
    // A tap the sphere would not shrink for (the HUD's, or the right half) does not answer a
    // prompt that then says the sphere is smaller.
    const TapZones zones = TapZones::of(*input);
    if (const std::optional<Vec2> tap = TapZones::newTap(*input); tap && zones.shrinks(*tap) && !zones.inHud(*tap))
        return true;
    return controls::shrinkPressed(*input);
}

void IntroLevelScript::onFrame() {
    const float dt = engine().time().deltaTime();
    Rigidbody* body = body_.get();
    const float x = body ? body->position().x : (sphere ? sphere->transform().position().x : 0.0f);

    totalTime += dt;

    if (x > YOU_DONT_FIT_X && !youdontfitDismissed) {
        animateYouDontFit();
        // Only the first passing starts the timer; it then keeps counting even if the sphere rolls
        // back behind the mark.
        if (timeCount == -1) timeCount = 0;
    }

    // Taken on every frame from the end of the delay until the answer, and timeCount stands still
    // meanwhile.
    if (timeCount > SHRINK_PROMPT_DELAY && !shrinkPromptDismissed) {
        show(youdontfitText, false);
        youdontfitDismissed = true;
        show(leftPanel, true);
        show(leftPaneltext, true);
        show(leftPanelIcon, true);
    } else if (timeCount != -1) {
        timeCount += dt;
    }

    if (timeSinceShrinkDismissed != -1) timeSinceShrinkDismissed += dt;

    // Without the tutorialReminding test this would hide the reminder's panel on every frame, as
    // the time since the answer stays past its limit.
    if (shrinkPromptDismissed && timeSinceShrinkDismissed > ANSWERED_PROMPT_SECONDS && !sharedState.tutorialReminding) {
        show(leftPanel, false);
        show(leftPaneltext, false);
        show(leftPanelIcon, false);
    }

    // Input counts as the answer only once the prompt is up, which includes the frame that first
    // shows it.
    if (youdontfitDismissed && !shrinkPromptDismissed && answeredThisFrame()) {
        shrinkPromptDismissed = true;
        timeSinceShrinkDismissed = 0;
        if (UiText* text = leftPaneltext ? leftPaneltext->getComponent<UiText>() : nullptr) text->text = ANSWERED_TEXT;
    }

    remindWhenBlocked(x, dt);

    if (x > 28 && x < 29) show(goodjobtext, true);
    // Nothing hides the panel between 43 and 66, so it stays up until the sphere reaches the next
    // range.
    if (x > 38 && x < 43) {
        show(rightPanel, true);
        show(rightPaneltext, true);
        show(rightPanelIcon, true);
    }
    if (x > 66 && x < 68) {
        show(rightPanel, false);
        show(rightPaneltext, false);
        show(rightPanelIcon, false);
    }

    pulse(rightPanelIcon, 15, totalTime);
    pulse(leftPanelIcon, 6, totalTime);
}
