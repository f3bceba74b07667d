// Every numbered level ends every run, or a single tap ends or frees it: twenty runs of each, from
// the soft-lock search's families of play, with a fixed seed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/services/Log.h"
#include "tools/levelcheck/Softlocks.h"
#include "tools/levelcheck/Solution.h"

namespace {

std::vector<std::string> levels() {
    std::vector<std::string> out;
    for (const auto& f : levelcheck::listSolutions(levelcheck::solutionsDir())) out.push_back(f.stem().string());
    return out;
}

class Softlocks : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override { tovrel::log::setStderr(false); }
    void TearDown() override { tovrel::log::setStderr(true); }
};

TEST_P(Softlocks, EveryRunEndsOrASingleTapEndsOrFreesIt) {
    levelcheck::SoftlockOptions o;
    o.scene = GetParam();
    o.seed = 1;
    o.runs = 20;
    const levelcheck::SoftlockReport r = levelcheck::searchSoftlocks(o);
    EXPECT_EQ(r.runs, 20);
    EXPECT_EQ(r.unrecoverable, 0) << r.scene << ": " << (r.examples.empty() ? "" : r.examples.front());
}

INSTANTIATE_TEST_SUITE_P(Levels, Softlocks, ::testing::ValuesIn(levels()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace

// The table of the 300-run search lives in docs/levels.md beside the level table; writing the level
// table again keeps it, and the suite notices if a rewrite from another tree drops it.
TEST(SoftlockTable, DocsLevelsKeepsTheSectionWithEveryLevel) {
    std::ifstream in(std::filesystem::path(levelcheck::solutionsDir()).parent_path().parent_path() / "docs/levels.md");
    ASSERT_TRUE(in);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = text.find(levelcheck::kSoftlockSection);
    ASSERT_NE(at, std::string::npos) << "run tovrel_levelcheck --softlocks 300 on every level and put its table back";
    for (const auto& level : levels()) EXPECT_NE(text.find("| " + level + " |", at), std::string::npos) << level;
}
