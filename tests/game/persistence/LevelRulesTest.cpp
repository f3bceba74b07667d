// The level-number rules the store, the recorder, the summary and the sphere all ask.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "game/persistence/LevelStats.h"

TEST(LevelRules, AFailedNumberedRunKeepsNoScoreAndEachKindKeepsItsOwnBest) {
    struct Case {
        LevelStats run;
        float best;
        bool keeps, beats;
    };
    const Case cases[] = {
        {{0, true, 9.5f}, 10, true, true},  // a numbered level keeps the lower time
        {{29, true, 10.5f}, 10, true, false},
        {{0, false, 1}, 10, false, true},   // a failure keeps nothing, however fast
        {{-1, false, 12}, 10, true, true},  // free play always fails and keeps the higher score
        {{-5, false, 8}, 10, true, false},
        {{INT_MIN, false, 3}, 2, true, true},  // the no-level value is no numbered level
        {{3, true, 10}, 10, true, false},      // a tie is no better
        {{3, true, NAN}, 10, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.run.keepsScore(), c.keeps) << c.run.level << " " << c.run.completed << " " << c.run.score;
        EXPECT_EQ(c.run.beats(c.best), c.beats) << c.run.level << " " << c.run.score << " vs " << c.best;
    }
    EXPECT_TRUE(isNumberedLevel(0));
    EXPECT_FALSE(isNumberedLevel(-1));
}
