#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "TempDir.h"
#include "engine/services/Analytics.h"
#include "engine/services/Log.h"

using namespace tovrel;

TEST(AnalyticsTest, AppendsEventsAsJsonLines) {
    TestTempDir dir("analytics");
    Analytics::setFile(dir / "events.jsonl");
    EXPECT_EQ(Analytics::checkAndFixDependencies(), Analytics::Status::Available);
    EXPECT_TRUE(Analytics::logLevelStart(4));
    EXPECT_TRUE(Analytics::logLevelEnd(-2));
    std::ifstream in(dir / "events.jsonl");
    std::string a, b;
    std::getline(in, a);
    std::getline(in, b);
    EXPECT_EQ(a.rfind("{\"event\":\"level_start\",\"level\":4,", 0), 0u) << a;
    EXPECT_EQ(b.rfind("{\"event\":\"level_end\",\"level\":-2,", 0), 0u) << b;
    Analytics::setFile({});
}

TEST(AnalyticsTest, UnwritableFileLogsOneErrorAndNeverThrows) {
    // A folder where the file should be cannot be opened for appending.
    TestTempDir dir("analytics-dir");
    std::filesystem::create_directories(dir / "events.jsonl");
    Analytics::setFile(dir / "events.jsonl");
    log::setStderr(false);
    log::startCapture();
    EXPECT_EQ(Analytics::checkAndFixDependencies(), Analytics::Status::Unavailable);
    EXPECT_FALSE(Analytics::logLevelEnd(3));
    auto lines = log::stopCapture();
    log::setStderr(true);
    // One error line about the dependencies that names the returned status (its wording is
    // free), then one line for the write that failed.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("error: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("dependencies"), std::string::npos) << lines[0];
    EXPECT_TRUE(lines[0].ends_with("Unavailable")) << lines[0];
    EXPECT_EQ(lines[1].rfind("error: ", 0), std::string::npos) << "only one error line: " << lines[1];
    Analytics::setFile({});
}
