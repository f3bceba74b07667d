// The hint prompt: when it shows, how long it stays, what opening it does to the attempt counter,
// and that its flag never outlives the scene that raised it.
#include <gtest/gtest.h>

#include <optional>

#include "game/flow/HintHandler.h"
#include "game/persistence/Saver.h"
#include "tests/game/core/SphereScene.h"

using namespace tovrel;
using sphere_test::SceneOptions;
using sphere_test::SphereScene;

namespace {

// Seconds of game time per frame: a power of two, so the chronometer hits whole seconds exactly.
constexpr float kStep = 0.5f;

struct HintSetup {
    bool enabled = true;
    float afterTime = -1;
    float afterAttempts = -1;
};

// A level scene ("Level1", level 1) whose hint handler points at the HUD's prompt and a text.
class HintScene : public SphereScene {
public:
    explicit HintScene(HintSetup setup, std::string sceneName = "Level1")
        : SphereScene(SceneOptions{.sceneName = std::move(sceneName), .physics = false}) {
        extra = [this, setup](Engine& e) {
            Object& panelText = e.createObject("HintText", hintPanel);
            hintText = &panelText.addComponent<UiText>();
            Object& o = e.createObject("Hints");
            hints = &o.addComponent<HintHandler>();
            hints->hintEnabled = setup.enabled;
            hints->hint = "Grow just as you roll off the edge";
            hints->showHintAfterTime = setup.afterTime;
            hints->showHintAfterAttempts = setup.afterAttempts;
            hints->hintPrompt = Handle<Object>(hintPrompt);
            hints->hintTextObject = Handle<Object>(&panelText);
        };
    }

    bool promptShown() const { return hintPrompt->activeSelf(); }

    HintHandler* hints = nullptr;
    UiText* hintText = nullptr;
};

struct TriggerCase {
    const char* name;
    HintSetup setup;
    int storedFailures;
    float shownAt;  // chronometer seconds of the first frame with the prompt; -1 never
};

TEST(HintHandler, ShowsOnceWhenTheTimeOrTheFailuresAreReachedAndHidesTenSecondsLater) {
    const TriggerCase cases[] = {
        {"after 30 s", {.afterTime = 30}, 0, 30},
        {"after 30 s, failures do not count", {.afterTime = 30}, 9, 30},
        {"three failures stored: at once", {.afterAttempts = 3}, 3, kStep},
        {"two failures: never", {.afterAttempts = 3}, 2, -1},
        {"time 0: the first frame", {.afterTime = 0}, 0, kStep},
        {"either threshold", {.afterTime = 20, .afterAttempts = 3}, 1, 20},
        {"both -1", {}, 50, -1},
        {"disabled", {.enabled = false, .afterTime = 0, .afterAttempts = 0}, 50, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HintScene scene(c.setup);
        Saver::saveNumberOfFailedAttemptsForLevel(1, c.storedFailures);
        scene.load();
        std::optional<float> shown, hidden;
        for (int f = 0; f < 120; ++f) {
            scene.frame(kStep);
            if (!shown && scene.promptShown()) {
                shown = GameUI::time;
                EXPECT_TRUE(HintHandler::hintIsShowing);
                EXPECT_EQ(scene.hintText->text, "Grow just as you roll off the edge");
            }
            if (shown && !hidden && !scene.promptShown()) hidden = GameUI::time;
        }
        if (c.shownAt < 0) {
            EXPECT_FALSE(shown);
            EXPECT_FALSE(HintHandler::hintIsShowing);
            continue;
        }
        ASSERT_TRUE(shown);
        EXPECT_FLOAT_EQ(*shown, c.shownAt);
        ASSERT_TRUE(hidden) << "never shown twice in one attempt, and hidden after 10 s";
        EXPECT_FLOAT_EQ(*hidden, *shown + HintHandler::PROMPT_SECONDS);
        EXPECT_FALSE(HintHandler::hintIsShowing);
        EXPECT_TRUE(scene.hints->isHintShown());
    }
}

// The delayed hide counts game time: a pause at time scale 0 does not use up the prompt's 10 s,
// and the chronometer stands still with it.
TEST(HintHandler, APauseDoesNotUseUpThePromptsTenSeconds) {
    HintScene scene({.afterTime = 0});
    scene.load();
    scene.frames(8, kStep);  // 4 s of the prompt
    ASSERT_TRUE(scene.promptShown());
    scene.engine->time().timeScale = 0;
    scene.frames(200, kStep);
    EXPECT_TRUE(scene.promptShown());
    EXPECT_TRUE(HintHandler::hintIsShowing);
    EXPECT_FLOAT_EQ(GameUI::time, 4.0f);
    scene.engine->time().timeScale = 1;
    scene.frames(12, kStep);  // 6 s more: 9.5 s since it showed
    EXPECT_TRUE(scene.promptShown());
    scene.frame(kStep);
    EXPECT_FALSE(scene.promptShown());
    EXPECT_FALSE(HintHandler::hintIsShowing);
}

// Through the HUD's own pause menu: the prompt steps aside for the pause panel (never drawn over
// its buttons), comes back on continue and still ends 10 s of play after it first showed.
TEST(HintHandler, ThePromptWaitsUnderThePauseMenuAndReturnsOnContinue) {
    HintScene scene({.afterTime = 0});
    scene.load();
    scene.frames(8, kStep);  // 4 s of the prompt
    ASSERT_TRUE(scene.promptShown());
    scene.hud->PauseGameNormal();
    scene.frames(200, kStep);
    EXPECT_TRUE(scene.pauseMenu->activeSelf());
    EXPECT_FALSE(scene.promptShown()) << "hidden under the pause panel";
    EXPECT_FALSE(HintHandler::hintIsShowing);
    scene.hud->ContinueGame();
    EXPECT_TRUE(scene.promptShown());
    EXPECT_TRUE(HintHandler::hintIsShowing);
    scene.frames(12, kStep);  // 6 s more: 9.5 s of play since it showed
    EXPECT_TRUE(scene.promptShown());
    scene.frame(kStep);
    EXPECT_FALSE(scene.promptShown());
    EXPECT_FALSE(HintHandler::hintIsShowing);
    // A pause after the prompt ended brings nothing back.
    scene.hud->PauseGameNormal();
    scene.hud->ContinueGame();
    EXPECT_FALSE(scene.promptShown());
    EXPECT_FALSE(HintHandler::hintIsShowing);
}

// Opening the hint resets the stored failures, so the next attempts-based prompt needs three new
// failures; the prompt's pending hide still runs and leaves it hidden.
TEST(HintHandler, OpeningTheHintStartsTheFailureCountAgain) {
    HintScene scene({.afterAttempts = 3});
    Saver::saveNumberOfFailedAttemptsForLevel(1, 3);
    scene.load();
    scene.frame(kStep);
    ASSERT_TRUE(scene.promptShown());
    scene.hud->PauseGameForHint();
    EXPECT_TRUE(scene.hintPanel->activeSelf());
    EXPECT_FALSE(scene.promptShown());
    EXPECT_EQ(Saver::getNumberOfFailedAttemptsForLevel(1), 0);
    scene.hud->ContinueGame();
    scene.frames(30, kStep);
    EXPECT_FALSE(scene.promptShown());
    EXPECT_FALSE(HintHandler::hintIsShowing);

    // Each attempt is a new load of the scene; the summary counts each failure.
    for (int attempt = 1; attempt <= 4; ++attempt) {
        SCOPED_TRACE(attempt);
        scene.load();
        scene.frame(kStep);
        EXPECT_EQ(scene.hints->failedAttemptsAtStart(), attempt - 1);
        EXPECT_EQ(scene.promptShown(), attempt == 4);
        scene.summary->showSummary(1, false, 3, true);
    }
}

// A run that ends (or is repeated) while the prompt is up takes the pending hide with it. The next
// scene must start with the flag down, or taps in the bottom middle would be lost there.
TEST(HintHandler, TheFlagDoesNotOutliveItsScene) {
    for (bool nextHasHints : {false, true}) {
        SCOPED_TRACE(nextHasHints ? "next scene has a hint handler" : "next scene has none");
        HintScene scene({.afterTime = 0});
        scene.load();
        scene.frame(kStep);
        ASSERT_TRUE(HintHandler::hintIsShowing);
        // The scene ends with the prompt up: its delayed hide never runs.
        if (!nextHasHints) scene.extra = nullptr;
        scene.load();
        EXPECT_FALSE(HintHandler::hintIsShowing);
        // A fresh handler that does not prompt in this attempt.
        if (nextHasHints) scene.hints->showHintAfterTime = -1;
        scene.frame(kStep);
        // Bottom middle, left of the centre: a shrink like anywhere else on the left half.
        scene.input->tap(sphere_test::kScreenW / 3 + 10, 20);
        scene.frame(1.0f / 60);
        EXPECT_TRUE(scene.sphere->isScalingDown());
    }
}

// While the prompt is up its button area is no tap; the rest of the screen plays as before.
TEST(HintHandler, ThePromptsButtonAreaIsNoTapWhileItShows) {
    HintScene scene({.afterTime = 0});
    scene.load();
    scene.frame(kStep);
    ASSERT_TRUE(HintHandler::hintIsShowing);
    scene.input->tap(sphere_test::kScreenW / 3 + 10, 20);
    scene.frame(1.0f / 60);
    EXPECT_FALSE(scene.sphere->isScalingDown());
    scene.frame(1.0f / 60);  // the finger lifts
    scene.input->tap(sphere_test::kScreenW / 3 + 10, sphere_test::kScreenH / 2);
    scene.frame(1.0f / 60);
    EXPECT_TRUE(scene.sphere->isScalingDown());
}

}  // namespace
