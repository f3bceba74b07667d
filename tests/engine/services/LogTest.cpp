#include "engine/services/Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace tovrel;

namespace {
std::uintmax_t sizeOf(const std::filesystem::path& p) {
    std::error_code ec;
    const auto s = std::filesystem::file_size(p, ec);
    return ec ? 0 : s;
}
}  // namespace

// An endless run logs a line per bar for hours: the file moves aside at its limit, so at most
// two files of the limit's size are ever kept, and the newest lines are always there.
TEST(LogTest, TheFileMovesAsideAtItsLimitAndNothingGrowsPastTwice) {
    const auto dir = std::filesystem::temp_directory_path() / ("tovrel-log-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    const auto path = dir / "tovrel.log";
    log::setStderr(false);
    log::setFileLimit(2000);
    log::setFile(path);
    for (int i = 0; i < 1000; ++i) {
        log::info("vert dist: " + std::to_string(i));
        ASSERT_LE(sizeOf(path), 2000u);
    }
    log::setFile({});
    log::setFileLimit(log::kDefaultFileLimit);
    auto old = path;
    old += ".1";
    EXPECT_LE(sizeOf(old), 2000u);
    EXPECT_GT(sizeOf(old), 1500u);
    std::ifstream in(path);
    std::string last, line;
    while (std::getline(in, line)) last = line;
    EXPECT_EQ(last, "info: vert dist: 999");
    std::filesystem::remove_all(dir);
    log::setStderr(true);
}
