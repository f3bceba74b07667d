#pragma once
#include <string>

#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "game/persistence/SharedState.h"

namespace tovrel {
class Rigidbody;
}

// The tutorial, level 0: texts and panels staged by the sphere's x position and game-time timers.
// The sphere takes no input until the player answers the shrink prompt; the answering tap or key
// also shrinks the sphere in the same frame, because this script runs before the sphere does.
class IntroLevelScript : public tovrel::Component {
    TOVREL_COMPONENT(IntroLevelScript)
public:
    tovrel::Handle<tovrel::Object> youdontfitText;
    tovrel::Handle<tovrel::Object> leftPanel;
    tovrel::Handle<tovrel::Object> leftPaneltext;  // a UiText
    tovrel::Handle<tovrel::Object> leftPanelIcon;
    tovrel::Handle<tovrel::Object> rightPanel;
    tovrel::Handle<tovrel::Object> rightPaneltext;
    tovrel::Handle<tovrel::Object> rightPanelIcon;
    tovrel::Handle<tovrel::Object> goodjobtext;
    tovrel::Handle<tovrel::Object> sphere;  // carries the Rigidbody whose x drives everything

    // Until the player has answered the shrink prompt, level 0 takes no input.
    static inline bool& shrinkPromptDismissed = sharedState.shrinkPromptDismissed;

    static constexpr float YOU_DONT_FIT_X = 15;         // metres along the level
    static constexpr float SHRINK_PROMPT_DELAY = 4.5f;  // seconds after the mark
    static constexpr float ANSWERED_PROMPT_SECONDS = 3.5f;
    static constexpr float YOU_DONT_FIT_APPROACH = 45;  // fraction per second
    static constexpr tovrel::Vec3 YOU_DONT_FIT_REST{20.51f, -5.52f, 5.04f};
    static constexpr const char* ANSWERED_TEXT = "Nice! The sphere is smaller now.";
    // A sphere grown again after the answer can lie blocked in front of or wedged under the low
    // passage, where one shrink is not enough: the shrink prompt comes back while it rests there,
    // so the player is shown the way instead of left guessing.
    static constexpr float BLOCKED_FROM_X = 13;     // metres along the level
    static constexpr float BLOCKED_TO_X = 26.9f;    // the low passage's end
    static constexpr float BLOCKED_REACH = 0.25f;   // metres along the level it may rock and still be at rest
    static constexpr float BLOCKED_SECONDS = 1.5f;  // of rest before the reminder
    static constexpr int SMALLEST_THAT_FITS = 1;    // size step that rolls under the passage

    // Before the sphere's input, so the answering tap reaches the sphere in the same frame.
    int order() const override { return -100; }

    void animateYouDontFit();

    float getTimeCount() const { return timeCount; }
    float getTimeSinceShrinkDismissed() const { return timeSinceShrinkDismissed; }
    bool isYoudontfitDismissed() const { return youdontfitDismissed; }
    float getTotalTime() const { return totalTime; }

    void describe(tovrel::Describer& d) override;
    void onStart() override;
    void onFrame() override;

private:
    bool answeredThisFrame() const;
    void remindWhenBlocked(float x, float dt);
    void showReminder(bool visible);

    float timeCount = -1;                 // seconds since the sphere first passed the mark; -1 not yet
    float timeSinceShrinkDismissed = -1;  // seconds since the answer; -1 not yet
    bool youdontfitDismissed = false;
    float totalTime = 0;                      // seconds of game time since the level started
    tovrel::Handle<tovrel::Rigidbody> body_;  // the sphere's
    float blockedFor = 0;                     // seconds the grown sphere has rested before the passage
    float restingAtX = 0;                     // where that rest began, metres along the level
    std::string promptText;                   // the shrink prompt's text before it was answered
};
