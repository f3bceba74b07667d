// Every numbered level ends every run, or a single tap ends or frees it: twenty runs of each, from
// the soft-lock search's families of play, with a fixed seed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "TempDir.h"
#include "engine/services/Log.h"
#include "support/TestSupport.h"
#include "tools/levelcheck/SoftlockSection.h"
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

namespace {

levelcheck::SoftlockReport report(const std::string& scene, int runs, int ended, int stuck) {
    levelcheck::SoftlockReport r;
    r.scene = scene;
    r.runs = runs;
    r.ended = ended;
    r.neverEnded = stuck;
    return r;
}

}  // namespace

// The lead regenerates the section at the end of a stop from the runs of the scenes named: their
// rows change where they stand, a new scene's row is added, everything else stays word for word.
TEST(SoftlockTable, NewRunsReplaceTheirRowsAndKeepTheRestOfTheSection) {
    const std::string before =
        "# The campaign\n\nA table.\n\n## Soft-locks\n\nEvery run must end.\n\n"
        "| Level | Runs | Ended | Waiting | Stuck or unended | Unrecoverable |\n|---|---|---|---|---|---|\n"
        "| Level0 | 300 | 178 | 122 | 0 | 0 |\n| Level1 | 300 | 259 | 0 | 41 | 0 |\n| Wave | 300 | 243 | 0 | 57 | 0 |\n"
        "\nLevel0, the tutorial, waits for its shrinks.\n\n## After\n\nMore.\n";
    // A search that played no run (a scene that does not load) has no row to give.
    const std::string after = levelcheck::withSoftlockRows(
        before, {report("Level1", 300, 300, 0), report("Bogus", 0, 0, 0), report("Level9", 300, 298, 2)});
    const std::string expected =
        "# The campaign\n\nA table.\n\n## Soft-locks\n\nEvery run must end.\n\n"
        "| Level | Runs | Ended | Waiting | Stuck or unended | Unrecoverable |\n|---|---|---|---|---|---|\n"
        "| Level0 | 300 | 178 | 122 | 0 | 0 |\n| Level1 | 300 | 300 | 0 | 0 | 0 |\n| Wave | 300 | 243 | 0 | 57 | 0 |\n"
        "| Level9 | 300 | 298 | 0 | 2 | 0 |\n"
        "\nLevel0, the tutorial, waits for its shrinks.\n\n## After\n\nMore.\n";
    EXPECT_EQ(after, expected);
    EXPECT_EQ(levelcheck::withSoftlockRows(after, {report("Level1", 300, 300, 0)}), after) << "the same runs change nothing";

    // A section of prose alone gets the table at its end; a text without the section gets one.
    const std::string prose = levelcheck::withSoftlockRows("## Soft-locks\n\nEvery run must end.\n\n## After\n",
                                                           {report("Level1", 20, 20, 0)});
    EXPECT_EQ(prose,
              "## Soft-locks\n\nEvery run must end.\n\n| Level | Runs | Ended | Waiting | Stuck or unended | Unrecoverable |\n"
              "|---|---|---|---|---|---|\n| Level1 | 20 | 20 | 0 | 0 | 0 |\n\n## After\n");
    const std::string none = levelcheck::withSoftlockRows("# The campaign\n", {report("Level1", 20, 20, 0)});
    EXPECT_EQ(none.rfind("# The campaign\n\n## Soft-locks\n", 0), 0u) << none;
    EXPECT_NE(none.find("| Level1 | 20 | 20 | 0 | 0 | 0 |\n"), std::string::npos) << none;
}

// `--softlocks N --table FILE` writes the runs into the file's section (and the level table, as
// --table always does).
TEST(SoftlockTable, TheSearchWritesItsRowsIntoTheTableFile) {
    TestTempDir folder("softlock-table");
    const auto file = folder / "levels.md";
    std::ofstream(file) << "old\n\n" << levelcheck::kSoftlockSection
                        << "\n\nHand-written.\n\n| Level | Runs | Ended | Waiting | Stuck or unended | Unrecoverable |\n"
                           "|---|---|---|---|---|---|\n| Level0 | 300 | 178 | 122 | 0 | 0 |\n| Level1 | 300 | 259 | 0 | 41 | 0 |\n";
    const auto run = test_support::runCommand(std::string(TOVREL_BUILD_DIR) + "/tools/tovrel_levelcheck --softlocks 2 --table " +
                                              file.string() + " Level1");
    EXPECT_EQ(run.code, 0) << run.out;
    const std::string text = test_support::readFile(file);
    EXPECT_NE(text.find("# The campaign, measured"), std::string::npos);
    EXPECT_NE(text.find("Hand-written."), std::string::npos) << text;
    EXPECT_NE(text.find("| Level0 | 300 | 178 | 122 | 0 | 0 |"), std::string::npos) << text;
    EXPECT_NE(text.find("| Level1 | 2 | "), std::string::npos) << text;
    EXPECT_EQ(text.find("| Level1 | 300 |"), std::string::npos) << text;
}
