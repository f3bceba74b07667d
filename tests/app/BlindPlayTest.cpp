// Blind play must not finish a level from level 2 on: a sample of the checker's blind sweep (no tap,
// a single tap at every 10th frame, alternating taps at all phases, 100 random streams) on every
// stored level, each level a test of its own so the suite plays them side by side. The full sweep
// is `tovrel_levelcheck --blind` and its figures are in docs/levels.md.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/services/Log.h"
#include "game/core/LevelCatalogue.h"
#include "tools/levelcheck/Measures.h"
#include "tools/levelcheck/Solution.h"

namespace {

class BlindPlay : public ::testing::TestWithParam<std::filesystem::path> {
protected:
    void SetUp() override { tovrel::log::setStderr(false); }
    void TearDown() override { tovrel::log::setStderr(true); }
};

TEST_P(BlindPlay, FinishesNoFamilyMoreThanNowAndThen) {
    std::string error;
    auto s = levelcheck::readSolution(GetParam(), error);
    ASSERT_TRUE(s) << error;
    const auto id = LevelCatalogue::parseSceneName(s->scene);
    if (!id.level || *id.level < 2) GTEST_SKIP() << s->scene << ": blind play is only held from level 2 on";
    levelcheck::SearchOptions o;
    o.scene = s->scene;
    o.workers = 4;  // the ball shower's runs are long; the rest hardly notice
    const auto results = levelcheck::blindPlay(o, *s, levelcheck::blindSample());
    ASSERT_EQ(results.size(), 4u);
    for (const auto& r : results) {
        EXPECT_LE(r.rate(), levelcheck::kBlindCeiling)
                << s->scene << ": blind play (" << levelcheck::nameOf(r.family) << ") completes " << r.completions
                << " of " << r.tries << " tries";
    }
}

INSTANTIATE_TEST_SUITE_P(Stored, BlindPlay, ::testing::ValuesIn(levelcheck::listSolutions(levelcheck::solutionsDir())),
                         [](const ::testing::TestParamInfo<std::filesystem::path>& info) {
                             return info.param.stem().string();
                         });

}  // namespace
