/*
 * Checks the level HUD by running it in a headless SphereScene: the clock text, the size indicator
 * with its gauge and arrow, pausing, and the handlers that buttons call by name. Tests either call
 * the HUD's methods directly or script a tap and advance frames, then read the scene's objects.
 * The clock, the chronometer override, the input lock and the level number are statics shared by
 * all scenes, so some tests put stale values in them first to see that loading resets them.
 * Physics is off throughout, as only input, time and UI matter here.
 */
#include <gtest/gtest.h>

#include "engine/ui/UiImage.h"
#include "engine/ui/UiRect.h"
#include "game/persistence/Saver.h"
#include "tests/game/core/SphereScene.h"

using namespace sphere_test;
using tovrel::Color;
using tovrel::Object;
using tovrel::HapticType;

namespace {

// Seconds are cut off, not rounded: 59.99 stays "00:59" and 599.9 stays "09:59". Minutes do not
// roll over into hours, so 6000 s reads "100:00".
TEST(GameUI, ReadableTime) {
    struct Case {
        float seconds;
        const char* text;
    };
    for (const Case& c :
         {Case{0, "00:00"}, Case{0.99f, "00:00"}, Case{9.5f, "00:09"}, Case{59.99f, "00:59"}, Case{60, "01:00"},
          Case{75.3f, "01:15"}, Case{599.9f, "09:59"}, Case{600, "10:00"}, Case{3599, "59:59"}, Case{6000, "100:00"}})
        EXPECT_EQ(GameUI::getReadableTime(c.seconds), c.text) << c.seconds;
    // Out of range and not-a-number clocks give text, not a crash.
    EXPECT_FALSE(GameUI::getReadableTime(std::numeric_limits<float>::quiet_NaN()).empty());
    EXPECT_FALSE(GameUI::getReadableTime(std::numeric_limits<float>::infinity()).empty());
}

// The indicator's text stays as the game sets it; beside it the badge lights a five-step gauge up
// to the size, and in zero gravity draws the pulse direction as an arrow (the badge widens for it).
TEST(GameUI, StateIndicatorLabelsGaugeAndArrows) {
    // The arrow column applies only in zero gravity; in normal levels the arrow object must be
    // inactive and its shape is not checked.
    struct Case {
        int size;
        const char* normal;
        const char* zeroGravity;
        int lit;
        const char* arrow;
    };
    // For sizes 0 to 4 the gauge lights size + 1 steps, so even the smallest size shows one. The
    // sizes 7 and -1 lie outside that range and must fall back to the middle state: three steps
    // lit, the M or neutral label and the circle.
    const Case cases[] = {{0, "[ XS ]", "[ ↓↓ ]", 1, "arrowDown"},      {1, "[ S ]", "[ ↓ ]", 2, "arrowDown"},
                          {2, "[ M ]", "[ neutral ]", 3, "circle"},     {3, "[ L ]", "[ ↑ ]", 4, "arrowUp"},
                          {4, "[ XL ]", "[ ↑↑ ]", 5, "arrowUp"},        {7, "[ M ]", "[ neutral ]", 3, "circle"},
                          {-1, "[ M ]", "[ neutral ]", 3, "circle"}};
    // The scene name alone selects the mode here; the assertion after the start confirms that it
    // took effect.
    for (const auto& [sceneName, zeroGravity] : {std::pair{"Level3", false}, std::pair{"ZGLevel3", true}}) {
        SphereScene scene({.sceneName = sceneName, .physics = false});
        Object* badge = nullptr;
        tovrel::UiRect* badgeRect = nullptr;
        std::vector<tovrel::UiImage*> steps;
        Object* arrow = nullptr;
        tovrel::UiImage* arrowImage = nullptr;
        // Runs while the scene is being built, when the HUD already exists, so the badge parts are
        // in place before the first frame. It captures the local pointers by reference to fill
        // them for the checks below.
        scene.extra = [&](tovrel::Engine& e) {
            badge = &e.createObject("StateBadge", scene.hudObject);
            badgeRect = &badge->addComponent<tovrel::UiRect>();
            badgeRect->sizeDelta = {500, 100};
            Object& gauge = e.createObject("SizeGauge", badge);
            // Drops pointers from an earlier build, so that a reload would not leave dead steps at
            // the front of the list.
            steps.clear();
            for (int i = 0; i < 5; ++i) steps.push_back(&e.createObject("Step", &gauge).addComponent<tovrel::UiImage>());
            arrow = &e.createObject("PulseArrow", badge);
            arrow->addComponent<tovrel::UiRect>().sizeDelta = {60, 60};
            arrowImage = &arrow->addComponent<tovrel::UiImage>();
            scene.hud->stateBadge = badge;
            scene.hud->sizeGauge = &gauge;
            scene.hud->pulseArrow = arrow;
        };
        scene.start();
        ASSERT_EQ(sphereControl::noGravity, zeroGravity) << sceneName;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(sceneName) + " size " + std::to_string(c.size));
            scene.sphere->SLevel(c.size);
            // Setting the size does not redraw the indicator by itself, so each case asks for it
            // before reading the result.
            scene.hud->setStateIndicator();
            EXPECT_EQ(scene.indicator->text, zeroGravity ? c.zeroGravity : c.normal);
            for (int i = 0; i < 5; ++i)
                EXPECT_EQ(steps[i]->color, i < c.lit ? GameUI::GAUGE_LIT : GameUI::GAUGE_UNLIT) << "step " << i;
            EXPECT_EQ(arrow->activeSelf(), zeroGravity);
            if (zeroGravity) {
                EXPECT_EQ(arrowImage->shape, c.arrow);
            }
            // Checked after each of the repeated updates: the width must be worked out from the
            // original 500, as adding ARROW_ROOM to the current width would make the badge grow
            // with each call.
            EXPECT_EQ(badgeRect->sizeDelta.x, 500 + (zeroGravity ? GameUI::ARROW_ROOM : 0));
        }
        // The strongest pulses draw the full arrow, the weaker ones a smaller one.
        scene.sphere->SLevel(4);
        scene.hud->setStateIndicator();
        const float full = arrow->getComponent<tovrel::UiRect>()->sizeDelta.y;
        scene.sphere->SLevel(3);
        scene.hud->setStateIndicator();
        // Size 4 is the double upward pulse and size 3 the single one. Only the height is
        // compared, so the exact arrow sizes may change freely.
        if (zeroGravity) {
            EXPECT_LT(arrow->getComponent<tovrel::UiRect>()->sizeDelta.y, full);
        }
        // An inactive indicator keeps its text.
        scene.indicator->object().setActive(false);
        // An active indicator would now change to the text for size 4. The expected text is still
        // the one for size 3, left from the last update.
        scene.sphere->SLevel(4);
        scene.hud->setStateIndicator();
        EXPECT_EQ(scene.indicator->text, zeroGravity ? "[ ↑ ]" : "[ L ]") << sceneName;
    }
}

TEST(GameUI, WithoutASphereTheIndicatorKeepsItsText) {
    SphereScene scene({.physics = false});
    // Only loads, without a frame, so the sphere reference can be cleared and the text set before
    // the HUD's first update. The frame and the direct call then both have to cope with the null
    // sphere.
    scene.load();
    scene.hud->sphere = nullptr;
    scene.indicator->text = "as laid out";
    scene.frame();
    scene.hud->setStateIndicator();
    EXPECT_EQ(scene.indicator->text, "as laid out");
}

TEST(GameUI, ARefusedStepBlinksRedForPointTwoSecondsOfGameTime) {
    SphereScene scene({.physics = false});
    scene.start();
    // Size 4 is the largest, so the tap at x = 900, in the right half of the 1280 wide screen and
    // below the HUD, asks for a step that cannot be taken.
    scene.sphere->SLevel(4);
    scene.input->tap(900, 300);
    scene.frame();
    EXPECT_EQ(scene.indicator->color, Color(1, 0, 0, 0.75f));
    scene.frames(11);  // 0.183 s after the blink
    EXPECT_EQ(scene.indicator->color, Color(1, 0, 0, 0.75f));
    // The pause holds the reset back.
    scene.engine->time().timeScale = 0;
    scene.frames(30);
    EXPECT_EQ(scene.indicator->color, Color(1, 0, 0, 0.75f));
    scene.engine->time().timeScale = 1;
    // Eleven frames before the pause and two after it make 13 / 60 = 0.217 s of game time, just
    // past the 0.2 s limit. The 30 paused frames add nothing.
    scene.frames(2);  // 0.217 s
    EXPECT_EQ(scene.indicator->color, Color::white());
    EXPECT_EQ(scene.indicator->text, "[ M ]");  // a refused step changes no text
}

TEST(GameUI, ClockAndChronometer) {
    SphereScene scene({.physics = false});
    // A leftover value from an earlier run, which loading must clear.
    GameUI::time = 99;
    scene.start();
    EXPECT_NEAR(GameUI::time, 1.0f / 60, 1e-6f);  // set to 0 before the first frame, then advanced
    scene.frames(59);
    EXPECT_NEAR(GameUI::time, 1, 1e-4f);
    // Together with the first 60 frames this makes 4520 frames, or 75.33 s. The 20 extra frames
    // keep rounding in the summed clock from leaving it just under 75 and showing "01:14".
    scene.frames(75 * 60 - 60 + 20);
    EXPECT_EQ(scene.chronometer->text, "01:15");

    // The clock runs on game time.
    scene.engine->time().timeScale = 0.5f;
    const float before = GameUI::time;
    // 30 frames at half speed add 30 x 1/120 = 0.25 s.
    scene.frames(30);
    EXPECT_NEAR(GameUI::time - before, 0.25f, 1e-4f);
    scene.engine->time().timeScale = 1;

    // A level that writes its own score keeps it.
    GameUI::overrideChronometer = true;
    scene.chronometer->text = "123 m";
    scene.frames(3);
    EXPECT_EQ(scene.chronometer->text, "123 m");
}

TEST(GameUI, CreationIdentifiesTheLevelAndClearsTheOverride) {
    SphereScene scene({.sceneName = "ZGLevel17", .physics = false});
    GameUI::overrideChronometer = true;
    sphereControl::currentLevel = 5;
    // No frame is run, so the checks below show that building the scene is enough to replace the
    // stale level 5 and the override. The level number 17 must come from the name, with the ZG
    // prefix giving zero gravity.
    scene.load();
    EXPECT_FALSE(GameUI::overrideChronometer);
    EXPECT_EQ(sphereControl::currentLevel, 17);
    EXPECT_TRUE(sphereControl::noGravity);
}

TEST(GameUI, PauseAndContinue) {
    SphereScene scene({.physics = false});
    scene.start();
    scene.frames(30);
    const float clock = GameUI::time;
    // Forgets earlier feedback so that the counts below belong to the pause and continue calls
    // alone, one pulse for each.
    scene.haptics->clear();
    scene.hud->PauseGameNormal();
    EXPECT_TRUE(sphereControl::ignoreInput);
    EXPECT_EQ(scene.engine->time().timeScale, 0);
    EXPECT_FALSE(scene.pauseButton->activeSelf());
    EXPECT_TRUE(scene.playButton->activeSelf());
    EXPECT_TRUE(scene.pauseMenu->activeSelf());
    EXPECT_FALSE(scene.hintPanel->activeSelf());
    EXPECT_EQ(scene.haptics->played, std::vector{HapticType::Selection});

    // Paused: no clock, no taps.
    scene.input->tap(900, 300);
    // The tap would start a growth in play. Half a second of frames passes at time scale 0 and the
    // clock must be exactly equal, not merely close.
    scene.frames(30);
    EXPECT_EQ(GameUI::time, clock);
    EXPECT_EQ(scene.chronometer->text, "00:00");
    EXPECT_FALSE(scene.sphere->isScalingUp());

    scene.hud->ContinueGame();
    EXPECT_FALSE(sphereControl::ignoreInput);
    EXPECT_EQ(scene.engine->time().timeScale, 1);
    EXPECT_TRUE(scene.pauseButton->activeSelf());
    EXPECT_FALSE(scene.playButton->activeSelf());
    EXPECT_FALSE(scene.pauseMenu->activeSelf());
    EXPECT_EQ(scene.haptics->played.size(), 2u);
    scene.frame();
    // Only the one frame since continuing is added, so the paused frames are not made up for
    // later.
    EXPECT_NEAR(GameUI::time, clock + 1.0f / 60, 1e-5f);
    // The same tap as during the pause, which now works: it was the pause that held it back, not
    // its position.
    scene.input->tap(900, 300);
    scene.frame();
    EXPECT_TRUE(scene.sphere->isScalingUp());
}

TEST(GameUI, PauseForTheHintResetsTheFailedAttemptsAndShowsTheHint) {
    SphereScene scene({.sceneName = "Level8", .physics = false});
    scene.start();
    // Two levels get different counts, so the test can tell clearing the current level 8 from
    // clearing all levels. The count for level 9 must survive.
    Saver::saveNumberOfFailedAttemptsForLevel(8, 5);
    Saver::saveNumberOfFailedAttemptsForLevel(9, 2);
    // The prompt and its flag are raised by hand, without waiting for a hint handler to show them.
    scene.hintPrompt->setActive(true);
    HintHandler::hintIsShowing = true;
    scene.hud->PauseGameForHint();
    EXPECT_EQ(Saver::getNumberOfFailedAttemptsForLevel(8), 0);
    EXPECT_EQ(Saver::getNumberOfFailedAttemptsForLevel(9), 2);
    EXPECT_TRUE(scene.hintPanel->activeSelf());
    EXPECT_FALSE(scene.pauseMenu->activeSelf());
    EXPECT_FALSE(scene.hintPrompt->activeSelf());
    EXPECT_FALSE(HintHandler::hintIsShowing);
    EXPECT_TRUE(sphereControl::ignoreInput);
    EXPECT_EQ(scene.engine->time().timeScale, 0);

    // The one continue handler closes the hint panel as well as the pause menu, so both kinds of
    // pause share the way back.
    scene.hud->ContinueGame();
    EXPECT_FALSE(scene.hintPanel->activeSelf());
    EXPECT_FALSE(sphereControl::ignoreInput);
}

TEST(GameUI, ButtonsReachTheHandlersByName) {
    SphereScene scene({.physics = false});
    scene.start();
    // The time scale is checked after each call, because a true result alone would not show that
    // the handler really ran.
    EXPECT_TRUE(scene.hud->callMethod("PauseGameNormal"));
    EXPECT_EQ(scene.engine->time().timeScale, 0);
    EXPECT_TRUE(scene.hud->callMethod("ContinueGame"));
    EXPECT_EQ(scene.engine->time().timeScale, 1);
    EXPECT_TRUE(scene.hud->callMethod("resetStateIndicator"));
    // Names must match in case too: the lower-case p finds no handler, and the call reports that
    // by returning false.
    EXPECT_FALSE(scene.hud->callMethod("pauseGameNormal"));
}

TEST(GameUI, TheClockStopsWhenTheLevelEnds) {
    SphereScene scene({.physics = false});
    scene.start();
    scene.frames(59);
    scene.sphere->endLevel(true);
    // The first frame from start() and the 59 after it give a score of 1 s. The clock must then
    // equal it exactly after 120 more frames, so not even one tick may follow the end of the
    // level.
    const float score = scene.summary->lastCall.score;
    EXPECT_NEAR(score, 1, 1e-4f);
    scene.frames(120);
    EXPECT_EQ(GameUI::time, score);
}

}  // namespace
