#pragma once
#include <string>

#include "engine/scene/Component.h"
#include "game/core/SphereReport.h"
#include "game/persistence/SharedState.h"

namespace tovrel {
class UiText;
}
class sphereControl;

// The in-level HUD: the scene clock and its chronometer, the sphere's size indicator, and pausing
// to the pause menu or to the hint panel. Identifies the running level from the scene name when
// it is created, before any set-up of the scene runs. On a desktop it also pauses when the window
// loses focus, and takes the pause and restart keys of game/core/Controls.h.
class GameUI : public tovrel::Component, public SizeReader {
    TOVREL_COMPONENT(GameUI)
public:
    tovrel::Handle<tovrel::Object> chronometerText;  // a UiText
    tovrel::Handle<tovrel::Object> sphere;           // carries sphereControl
    tovrel::Handle<tovrel::Object> pauseButton;
    tovrel::Handle<tovrel::Object> playButton;
    tovrel::Handle<tovrel::Object> pauseMenu;
    tovrel::Handle<tovrel::Object> stateIndicator;  // a UiText
    // The indicator's badge: its background (a UiRect, wider in zero gravity to hold the arrow),
    // a gauge of five children (UiImages lit up to the size step) and the pulse arrow (a UiImage).
    tovrel::Handle<tovrel::Object> stateBadge;
    tovrel::Handle<tovrel::Object> sizeGauge;
    tovrel::Handle<tovrel::Object> pulseArrow;
    tovrel::Handle<tovrel::Object> hintPrompt;
    tovrel::Handle<tovrel::Object> hintPanel;
    // In the top strip, where taps do not resize the sphere: shown while the sphere is stuck,
    // it restarts the level (as R and the pad's Back do).
    tovrel::Handle<tovrel::Object> restartHint;

    // Seconds of game time since the level's first frame.
    static float& time;
    // Set by a level that writes its own score into the chronometer text.
    static bool& overrideChronometer;

    // "mm:ss", each part two digits at least; minutes are not capped.
    static std::string getReadableTime(float time);
    // "↓↓" "↓" "neutral" "↑" "↑↑" for sizes 0 to 4; "neutral" otherwise.
    static std::string sizeToArrows(int sphereSize);
    // What the badge draws for a size step: the gauge's lit steps (1 to 5), and in zero gravity
    // the arrow's shape and its size as a fraction of the full arrow.
    struct BadgeLook {
        int litSteps;
        const char* arrowShape;
        float arrowScale;
    };
    static BadgeLook badgeLook(int sphereSize);
    // The gauge's colours, lit and unlit.
    static constexpr tovrel::Color GAUGE_LIT{0.55f, 0.88f, 1.0f, 1.0f};
    static constexpr tovrel::Color GAUGE_UNLIT{1.0f, 1.0f, 1.0f, 0.16f};
    // Badge width added in zero gravity for the arrow, canvas units.
    static constexpr float ARROW_ROOM = 96;

    void setStateIndicator();
    void setIndicator();
    void set0gIndicator();
    void blinkStateIndicator();
    void resetStateIndicator();
    // What the sphere reports of its size: the indicator shows the new step, or blinks.
    void sizeChanged() override { setStateIndicator(); }
    void sizeRefused() override { blinkStateIndicator(); }

    void PauseGameNormal();
    void PauseGameForHint();
    void PauseGame(bool toShowHint);
    void ContinueGame();
    // The pause panel's other buttons: the level again from its start, or the menu.
    void RestartLevel();
    void GoToMenu();
    // Paused to the pause menu or to the hint panel.
    bool isPaused() const { return paused; }

    void describe(tovrel::Describer& d) override;
    void onCreate() override;
    void onStart() override;
    void onFrame() override;

private:
    // The look-ups of the set-up; also run on first use, since the sphere may ask for the
    // indicator before this component's own set-up.
    void findReferences();
    tovrel::UiText* indicatorText();
    void showBadge(int sphereSize, bool zeroGravity);
    float badgeWidth_ = -1;  // the background's laid-out width
    float arrowSize_ = -1;   // the arrow's laid-out size

    tovrel::Handle<sphereControl> sphereControlRef;
    tovrel::Handle<tovrel::UiText> stateIndicatorText;
    tovrel::Handle<tovrel::UiText> chronometer;
    // What the chronometer was last given, and for which whole second.
    float chronometerSecond_ = -1;
    std::string chronometerShown_;
    bool referencesFound = false;
    bool restartHintShown = false;
    bool paused = false;
    // The hint prompt was up when the pause menu opened: hidden under the panel, back on continue
    // with what is left of its time (its hide counts game time, which stands still meanwhile).
    bool promptHeldByPause_ = false;
};
