// The tutorial's phases, driven by the sphere's x and game time, with scripted taps and keys. The
// sphere is placed by hand (no physics), so every window can be sampled exactly.
#include <gtest/gtest.h>

#include <cmath>

#include "game/levels/IntroLevelScript.h"
#include "tests/game/core/SphereScene.h"

using namespace tovrel;
using sphere_test::SceneOptions;
using sphere_test::SphereScene;

namespace {

// One sixtieth has no exact binary form, so summed frame times drift slightly; timer checks use
// tolerances, and frame counts are given as a narrow range.
constexpr float kFrame = 1.0f / 60.0f;
constexpr int W = sphere_test::kScreenW;
constexpr int H = sphere_test::kScreenH;
const Vec3 kStart{0, 10, 0};
const Vec3 kTextStart{20.51f, 30, 5.04f};

// The base class calls back into `extra` to build the tutorial's objects beside the sphere. A test
// then starts the scene, places the sphere with moveTo(), queues input and runs frames, and reads
// the outcome from the script, the panels and the sphere.
class TutorialScene : public SphereScene {
public:
    TutorialScene() : SphereScene(SceneOptions{.sceneName = "Level0", .physics = false, .spherePosition = kStart}) {
        // The lambda fills the fixture's pointers as well as the script's handles, so the helpers
        // below can be used only after it has run.
        extra = [this](Engine& e) {
            youDontFit = &e.createObject("YouDontFit");
            youDontFit->transform().setPosition(kTextStart);
            leftPanel = &e.createObject("LeftPanel", hudObject);
            leftText = &e.createObject("LeftPanelText", leftPanel);
            leftLabel = &leftText->addComponent<UiText>();
            leftLabel->text = "Tap the LEFT half";
            leftIcon = &e.createObject("LeftPanelIcon", leftPanel);
            rightPanel = &e.createObject("RightPanel", hudObject);
            rightText = &e.createObject("RightPanelText", rightPanel);
            rightIcon = &e.createObject("RightPanelIcon", rightPanel);
            goodJob = &e.createObject("GoodJobText", hudObject);
            // Panels and their children are switched off one by one, so each own flag seen on
            // later was set by the script and not left from building.
            for (Object* o : {leftPanel, leftText, leftIcon, rightPanel, rightText, rightIcon, goodJob})
                o->setActive(false);
            // Created after the sphere, so only its order puts it first in a frame.
            Object& t = e.createObject("Tutorial");
            script = &t.addComponent<IntroLevelScript>();
            script->youdontfitText = Handle<Object>(youDontFit);
            script->leftPanel = Handle<Object>(leftPanel);
            script->leftPaneltext = Handle<Object>(leftText);
            script->leftPanelIcon = Handle<Object>(leftIcon);
            script->rightPanel = Handle<Object>(rightPanel);
            script->rightPaneltext = Handle<Object>(rightText);
            script->rightPanelIcon = Handle<Object>(rightIcon);
            script->goodjobtext = Handle<Object>(goodJob);
            script->sphere = Handle<Object>(sphereObject);
        };
    }

    // Only x varies between calls; y keeps its start value and z stays 0.
    void moveTo(float x) { sphereObject->transform().setPosition({x, kStart.y, 0}); }
    // Needs all three flags, so one hidden part already makes this false. A test that wants
    // everything hidden has to check the parts separately.
    bool promptShown() const { return leftPanel->activeSelf() && leftText->activeSelf() && leftIcon->activeSelf(); }
    bool rightShown() const { return rightPanel->activeSelf() && rightText->activeSelf() && rightIcon->activeSelf(); }
    // The flag is static and outlives a scene, so an answer in one test is still set when the next
    // scene is built, until set-up clears it.
    bool answered() const { return IntroLevelScript::shrinkPromptDismissed; }

    // Past the mark and on until the prompt shows.
    void reachPrompt() {
        // 16 lies past the prompt's mark at 15 but short of the later windows, which begin at 28.
        // The loop ends only when the prompt shows, so the scene must have been started.
        moveTo(16);
        while (!promptShown()) frame(kFrame);
    }
    void tapAndFrame(float x, float y) {
        input->tap(x, y);
        frame(kFrame);
    }

    IntroLevelScript* script = nullptr;
    Object *youDontFit = nullptr, *leftPanel = nullptr, *leftText = nullptr, *leftIcon = nullptr;
    Object *rightPanel = nullptr, *rightText = nullptr, *rightIcon = nullptr, *goodJob = nullptr;
    UiText* leftLabel = nullptr;
};

TEST(IntroLevelScript, SetUpMakesThisLevelZeroAndHoldsInputUntilThePromptIsAnswered) {
    TutorialScene scene;
    // Both statics get wrong values before start(), so the checks below pass only if set-up really
    // overwrites them.
    sphereControl::currentLevel = 7;
    IntroLevelScript::shrinkPromptDismissed = true;  // left over from an earlier visit
    scene.start();
    EXPECT_EQ(sphereControl::currentLevel, 0);
    EXPECT_FALSE(scene.answered());
    // -1 marks a timer that has not started, which keeps it apart from one that stands at 0.
    EXPECT_EQ(scene.script->getTimeCount(), -1);
    // Taps before the prompt do nothing, here or in the sphere.
    scene.tapAndFrame(100, 300);
    // A further frame would expose a reaction that came one frame late, before the key is tried as
    // well.
    scene.frame(kFrame);
    scene.input->pressKey("down");
    scene.frames(2);
    EXPECT_FALSE(scene.answered());
    EXPECT_FALSE(scene.sphere->isScalingDown());
    EXPECT_EQ(scene.sphere->SLevel(), 2);
    EXPECT_EQ(scene.leftLabel->text, "Tap the LEFT half");
}

TEST(IntroLevelScript, TheTextSlidesInPastTheMarkAndThePromptFollowsFourAndAHalfSecondsLater) {
    TutorialScene scene;
    scene.start();
    scene.moveTo(15);  // strictly past 15 only
    scene.frames(10);
    EXPECT_EQ(scene.script->getTimeCount(), -1);
    EXPECT_EQ(scene.youDontFit->transform().position(), kTextStart);

    scene.moveTo(15.01f);
    scene.frame(kFrame);
    EXPECT_NEAR(scene.script->getTimeCount(), kFrame, 1e-6f);  // started, and counted in that frame
    const Vec3 rest = IntroLevelScript::YOU_DONT_FIT_REST;
    // A frame covers 45 * dt of the remaining way, here 45 / 60 = 0.75, so after one frame the
    // text has a quarter of its path left.
    const Vec3 once = kTextStart + (rest - kTextStart) * (45 * kFrame);
    EXPECT_NEAR(glm::length(scene.youDontFit->transform().position() - once), 0, 1e-3f);

    // Rolled back: the text stops where it is, the timer keeps running.
    scene.moveTo(12);
    const Vec3 stopped = scene.youDontFit->transform().position();
    scene.frames(60);
    EXPECT_EQ(scene.youDontFit->transform().position(), stopped);
    // One frame past the mark plus these 60 make 61, so the timer depends on the mark having been
    // passed once and not on where the sphere is now.
    EXPECT_NEAR(scene.script->getTimeCount(), 61 * kFrame, 1e-4f);

    scene.moveTo(16);
    // The slide resumes and leaves a quarter of the rest each frame, so 60 frames are far more
    // than the tolerance needs.
    scene.frames(60);
    EXPECT_NEAR(glm::length(scene.youDontFit->transform().position() - rest), 0, 1e-3f);
    EXPECT_FALSE(scene.promptShown());
    // 4.5 s of timer: 270 frames in all; strictly more than 4.5 shows the prompt.
    int frames = 121;
    // 121 frames are already counted: 1 + 60 + 60. The cap of 400 turns a prompt that never shows
    // into a failed check instead of an endless loop.
    while (!scene.promptShown() && frames < 400) {
        scene.frame(kFrame);
        ++frames;
    }
    // At frame 270 the timer is nominally 4.5 and not yet past it, so 271 is expected; rounding in
    // the sum may cost one more.
    EXPECT_GT(frames, 270);
    EXPECT_LE(frames, 272);
    EXPECT_TRUE(scene.script->isYoudontfitDismissed());
    EXPECT_FALSE(scene.youDontFit->activeSelf());
    // While the prompt waits the timer stands and the text stays hidden.
    const float count = scene.script->getTimeCount();
    scene.frames(30);
    EXPECT_EQ(scene.script->getTimeCount(), count);
    EXPECT_FALSE(scene.youDontFit->activeSelf());
    EXPECT_TRUE(scene.promptShown());
}

// A right-half tap or two fingers do not answer; a left-half tap below the HUD's strip does, at
// any height, once; the sphere shrinks in that very frame.
TEST(IntroLevelScript, OnlyALeftHalfTapAnswersAndShrinksTheSphereInTheSameFrame) {
    // `fingers` holds screen positions that all go down before the same frame; `answers` is the
    // expected result for the script and the sphere alike.
    struct Case {
        const char* name;
        std::vector<Vec2> fingers;
        bool answers;
    };
    // Y grows upwards from the bottom edge, and the strip is the top fifth of the screen. The
    // cases sit one pixel to either side of the strip's edge, and on and just left of the middle.
    const Case cases[] = {
        {"right half", {{W * 0.75f, H / 2.0f}}, false},
        {"the middle counts as right", {{W / 2.0f, H / 2.0f}}, false},
        {"two fingers", {{100, 300}, {200, 300}}, false},
        {"left, one finger, of two", {{100, 300}, {W * 0.75f, 300}}, false},
        {"left, bottom edge", {{100, 1}}, true},
        {"left, middle", {{W / 2.0f - 1, H / 2.0f}}, true},
        {"left, just under the HUD strip", {{300, H - H / 5 - 1.0f}}, true},
        {"left, in the HUD strip (the pause button's)", {{300, H - H / 5 + 1.0f}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scene for each case, because start() clears the static answer that the case before
        // may have left.
        TutorialScene scene;
        scene.start();
        scene.reachPrompt();
        // Different ids make the touches count as separate fingers.
        int id = 1;
        for (const Vec2& p : c.fingers) scene.input->beginTouch(id++, p);
        scene.frame(kFrame);
        EXPECT_EQ(scene.answered(), c.answers);
        EXPECT_EQ(scene.sphere->isScalingDown(), c.answers);
        if (!c.answers) {
            EXPECT_EQ(scene.leftLabel->text, "Tap the LEFT half");
            EXPECT_EQ(scene.script->getTimeSinceShrinkDismissed(), -1);
            continue;
        }
        EXPECT_EQ(scene.leftLabel->text, IntroLevelScript::ANSWERED_TEXT);
        // This timer is 0 in the answering frame and counts from the next one, whereas the
        // prompt's timer already counts in the frame that starts it.
        EXPECT_EQ(scene.script->getTimeSinceShrinkDismissed(), 0);
        EXPECT_TRUE(scene.sphere->getActiveIndicator().has_value());
    }
}

TEST(IntroLevelScript, TheDownKeyAnswersAndATouchInTheSameFrameAnswersOnce) {
    for (bool withTouch : {false, true}) {
        SCOPED_TRACE(withTouch ? "key and touch" : "key");
        TutorialScene scene;
        scene.start();
        scene.reachPrompt();
        scene.input->pressKey("down");
        // Both inputs begin before one frame, so the script meets them together and must treat
        // them as a single answer.
        if (withTouch) scene.input->beginTouch(1, {100, 300});
        scene.frame(kFrame);
        EXPECT_TRUE(scene.answered());
        EXPECT_TRUE(scene.sphere->isScalingDown());
        EXPECT_EQ(scene.leftLabel->text, IntroLevelScript::ANSWERED_TEXT);
        EXPECT_EQ(scene.script->getTimeSinceShrinkDismissed(), 0);
    }
}

TEST(IntroLevelScript, ASecondTapNeitherChangesTheTextNorRestartsTheAnsweredPromptsTimer) {
    TutorialScene scene;
    scene.start();
    scene.reachPrompt();
    scene.tapAndFrame(100, 300);
    ASSERT_TRUE(scene.answered());
    scene.frames(59);
    // A marker text: if the second tap were taken as an answer, the script would write its own
    // text over it.
    scene.leftLabel->text = "changed since";
    scene.tapAndFrame(100, 300);
    EXPECT_EQ(scene.leftLabel->text, "changed since");
    // 59 frames plus the tap's own frame make 60. A restarted timer would read 0 here.
    EXPECT_NEAR(scene.script->getTimeSinceShrinkDismissed(), 60 * kFrame, 1e-4f);
    // Shown until strictly more than 3.5 s have passed since the answer.
    int frames = 60;
    while (scene.promptShown() && frames < 400) {
        scene.frame(kFrame);
        ++frames;
    }
    // 3.5 s are 210 frames, and the limit is strict, so the prompt goes at 211, or at 212 with
    // rounding.
    EXPECT_GT(frames, 210);
    EXPECT_LE(frames, 212);
    EXPECT_FALSE(scene.leftPanel->activeSelf());
    EXPECT_FALSE(scene.leftText->activeSelf());
    EXPECT_FALSE(scene.leftIcon->activeSelf());
}

// The windows open and close only on frames that sample the sphere strictly inside them.
TEST(IntroLevelScript, GoodJobAndTheRightPanelFollowTheirWindows) {
    TutorialScene scene;
    scene.start();
    // These are the edges of the opening windows. The sphere jumps from one to the next, so no
    // frame sees it between 28 and 29 or between 38 and 43.
    for (float x : {28.0f, 29.0f, 38.0f, 43.0f}) {
        scene.moveTo(x);
        scene.frame(kFrame);
    }
    EXPECT_FALSE(scene.goodJob->activeSelf());
    EXPECT_FALSE(scene.rightPanel->activeSelf());
    scene.moveTo(28.5f);
    scene.frame(kFrame);
    EXPECT_TRUE(scene.goodJob->activeSelf());
    scene.moveTo(40);
    scene.frame(kFrame);
    EXPECT_TRUE(scene.rightShown());
    // Positions on both sides of the closing window, including its edges 66 and 68, leave the
    // panel up; only the sample at 67 below closes it.
    for (float x : {50.0f, 66.0f, 68.0f, 70.0f}) {
        scene.moveTo(x);
        scene.frame(kFrame);
        EXPECT_TRUE(scene.rightShown()) << x;
    }
    scene.moveTo(67);
    scene.frame(kFrame);
    EXPECT_FALSE(scene.rightPanel->activeSelf());
    EXPECT_FALSE(scene.rightText->activeSelf());
    EXPECT_FALSE(scene.rightIcon->activeSelf());
    EXPECT_TRUE(scene.goodJob->activeSelf()) << "never hidden again";
}

TEST(IntroLevelScript, IconsPulseOnTheLevelsTotalTime) {
    TutorialScene scene;
    scene.start();
    scene.frames(99);  // 100 frames of total time before anything shows
    // The right panel opens at 40 and stays open when reachPrompt() takes the sphere back to 16,
    // so both icons are pulsing in the last frame.
    scene.moveTo(40);
    scene.frame(kFrame);
    scene.reachPrompt();
    const float total = scene.script->getTotalTime();
    // The total is well ahead of the prompt's own timer, so a pulse driven by that timer would
    // give other scales below.
    EXPECT_GT(total, 100 * kFrame + 4.5f);
    // The scale swings between 0.9 and 1.1, at 15 radians per second for the right icon and 6 for
    // the left.
    const float right = 1 + 0.1f * std::sin(15 * total);
    const float left = 1 + 0.1f * std::sin(6 * total);
    EXPECT_NEAR(scene.rightIcon->transform().localScale.x, right, 1e-4f);
    EXPECT_NEAR(scene.rightIcon->transform().localScale.y, right, 1e-4f);
    EXPECT_EQ(scene.rightIcon->transform().localScale.z, 0);
    EXPECT_NEAR(scene.leftIcon->transform().localScale.x, left, 1e-4f);
    EXPECT_EQ(scene.leftIcon->transform().localScale.z, 0);
}

TEST(IntroLevelScript, AReloadStartsTheTutorialAgain) {
    TutorialScene scene;
    scene.start();
    scene.reachPrompt();
    scene.tapAndFrame(100, 300);
    ASSERT_TRUE(scene.answered());
    // The answer is given before the reload, so the static flag is true at this point and has to
    // be cleared by the new set-up.
    scene.load();
    scene.frame(kFrame);
    EXPECT_FALSE(scene.answered());
    EXPECT_FALSE(scene.promptShown());
    EXPECT_EQ(scene.script->getTimeCount(), -1);
    EXPECT_EQ(scene.script->getTimeSinceShrinkDismissed(), -1);
}

// A sphere grown again after the answer, resting in front of or under the low passage, needs more
// than one shrink: the prompt comes back and the level counts as waiting for it, not as stuck.
TEST(IntroLevelScript, AGrownSphereRestingAtThePassageIsShownThePromptAgain) {
    struct Case {
        const char* what;
        float x;
        int size;
        float bob;   // metres it rocks to and fro along the level each frame
        float roll;  // metres it rolls on each frame
        bool reminded;
    };
    for (const Case c : {Case{"in front, grown", 16, 3, 0, 0, true}, Case{"wedged under, grown", 18, 4, 0.05f, 0, true},
                         Case{"small enough", 16, 1, 0, 0, false}, Case{"rolling on", 16, 2, 0, 0.05f, false},
                         Case{"past the passage", 30, 3, 0, 0, false}}) {
        TutorialScene scene;
        scene.start();
        scene.reachPrompt();
        scene.tapAndFrame(100, 300);
        ASSERT_TRUE(scene.answered());
        scene.frames(300);  // the answered prompt has gone
        ASSERT_FALSE(scene.promptShown());
        scene.sphere->SLevel(c.size);
        for (int i = 0; i < 150; ++i) {
            scene.moveTo(c.x + (i % 2) * c.bob + i * c.roll);
            scene.frame(kFrame);
        }
        EXPECT_EQ(scene.promptShown(), c.reminded) << c.what;
        EXPECT_FALSE(scene.youDontFit->activeSelf()) << c.what;  // the prompt alone, as the first time
        EXPECT_EQ(scene.sphere->isWaiting(), c.reminded) << c.what;
        if (!c.reminded) continue;
        EXPECT_EQ(scene.leftLabel->text, "Tap the LEFT half") << c.what;
        // Small enough to pass: the reminder goes and the level plays on.
        scene.sphere->SLevel(1);
        scene.frame(kFrame);
        EXPECT_FALSE(scene.promptShown()) << c.what;
        EXPECT_FALSE(scene.sphere->isWaiting()) << c.what;
        EXPECT_EQ(scene.leftLabel->text, IntroLevelScript::ANSWERED_TEXT) << c.what;
    }
}

}  // namespace
