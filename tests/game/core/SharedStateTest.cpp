/*
 * Sets run-wide values through the classes that expose them, reads all but the two recordings back
 * through sharedState, then calls resetSharedState() and reads everything through the classes
 * again. This passes only while the class statics refer to the fields of sharedState: one with
 * storage of its own would fail the first half or outlive the reset.
 */
#include <gtest/gtest.h>

#include "game/GameTestEnvironment.h"
#include "game/core/sphereControl.h"
#include "game/flow/GameSummary.h"
#include "game/flow/GameUI.h"
#include "game/flow/HintHandler.h"
#include "game/levels/IntroLevelScript.h"
#include "game/persistence/GameRecorderAndPlayer.h"
#include "game/persistence/SharedState.h"

namespace {

TEST(SharedState, ClassStaticsAreTheSharedValuesAndOneResetClearsThemAll) {
    sphereControl::currentLevel = 7;
    sphereControl::noGravity = true;
    sphereControl::ignoreInput = true;
    GameUI::time = 12;
    GameUI::overrideChronometer = true;
    HintHandler::hintIsShowing = true;
    IntroLevelScript::shrinkPromptDismissed = true;
    GameSummary::completed = true;
    GameRecorderAndPlayer::currentRecording = Recording{{1, 2, 3}};
    GameRecorderAndPlayer::highScoreRecordedGame = Recording{{1, 2, 3}};
    RunOutcome::last().ended = true;
    EXPECT_EQ(sharedState.currentLevel, 7);
    EXPECT_TRUE(sharedState.noGravity && sharedState.ignoreInput && sharedState.overrideChronometer &&
                sharedState.hintIsShowing && sharedState.shrinkPromptDismissed && sharedState.completed &&
                sharedState.runOutcome.ended);
    EXPECT_EQ(sharedState.time, 12);

    // Each value above was set away from its cleared state, so one that the reset forgets keeps
    // its old value and fails its own check below.
    resetSharedState();
    EXPECT_EQ(sphereControl::currentLevel, 0);
    EXPECT_FALSE(sphereControl::noGravity);
    EXPECT_FALSE(sphereControl::ignoreInput);
    EXPECT_EQ(GameUI::time, 0);
    EXPECT_FALSE(GameUI::overrideChronometer);
    EXPECT_FALSE(HintHandler::hintIsShowing);
    EXPECT_FALSE(IntroLevelScript::shrinkPromptDismissed);
    EXPECT_FALSE(GameSummary::completed);
    EXPECT_FALSE(GameRecorderAndPlayer::currentRecording);
    EXPECT_FALSE(GameRecorderAndPlayer::highScoreRecordedGame);
    EXPECT_FALSE(RunOutcome::last().ended);
}

}  // namespace
