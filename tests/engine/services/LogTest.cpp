#include "engine/services/Log.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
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
    TestTempDir dir("log");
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
    // Lines carry a timestamp in front.
    EXPECT_TRUE(last.ends_with(" info: vert dist: 999")) << last;
    log::setStderr(true);
}

namespace {

std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The log file never grows past its cap: the full file becomes FILE.1 (one old file is kept) and
// writing goes on in a fresh one, also across runs that append to it.
TEST(LogFile, RotatesAtItsCapAndKeepsOneOldFile) {
    TestTempDir dir("log");
    const auto file = dir / "tovrel.log";
    tovrel::log::setStderr(false);
    tovrel::log::setFileLimit(2000);
    tovrel::log::setFile(file);
    for (int i = 0; i < 200; ++i) tovrel::log::info("line " + std::to_string(i) + " of a long and chatty run");
    tovrel::log::flush();
    EXPECT_LE(std::filesystem::file_size(file), 2000u);
    EXPECT_LE(std::filesystem::file_size(dir / "tovrel.log.1"), 2000u);
    EXPECT_FALSE(std::filesystem::exists(dir / "tovrel.log.2"));
    EXPECT_NE(slurp(file).find("line 199 of"), std::string::npos);
    EXPECT_EQ(slurp(file).find("line 0 of"), std::string::npos);

    // A new run with a full file starts a new one.
    tovrel::log::setFile({});
    { std::ofstream(file, std::ios::app) << std::string(2500, 'x') << "\n"; }
    tovrel::log::setFile(file);
    tovrel::log::error("after the restart");
    EXPECT_EQ(slurp(file).find("xxx"), std::string::npos);
    EXPECT_NE(slurp(file).find("error: after the restart"), std::string::npos);
    EXPECT_NE(slurp(dir / "tovrel.log.1").find("xxx"), std::string::npos);

    tovrel::log::setFile({});
    tovrel::log::setFileLimit(tovrel::log::kDefaultFileLimit);
    tovrel::log::setStderr(true);
}

// Information lines cost a buffered append, but none is lost: a warning writes out every line
// before it at once, and so does closing the file.
TEST(LogFile, BufferedInformationLinesReachTheFileInOrder) {
    const auto dir = std::filesystem::temp_directory_path() / ("tovrel-log-order-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    const auto file = dir / "tovrel.log";
    tovrel::log::setStderr(false);
    tovrel::log::setFile(file);
    for (int i = 0; i < 50; ++i) tovrel::log::info("sample " + std::to_string(i));
    tovrel::log::warning("after the samples");
    const std::string written = slurp(file);
    const auto first = written.find("info: sample 0\n");
    const auto last = written.find("info: sample 49\n");
    const auto warning = written.find("warning: after the samples\n");
    ASSERT_NE(first, std::string::npos) << written;
    ASSERT_NE(last, std::string::npos) << written;
    ASSERT_NE(warning, std::string::npos) << written;
    EXPECT_LT(first, last);
    EXPECT_LT(last, warning);

    tovrel::log::info("the last line");
    tovrel::log::setFile({});
    EXPECT_NE(slurp(file).find("info: the last line\n"), std::string::npos);
    tovrel::log::setStderr(true);
    std::filesystem::remove_all(dir);
}

// A line logged just after a write-out waits in the buffer; the frame's check writes it out once
// its quarter second is up, though no other line follows it.
TEST(LogFile, ALoneBufferedLineReachesTheFileWithoutAnotherLine) {
    TestTempDir dir("log-due");
    const auto file = dir / "tovrel.log";
    tovrel::log::setStderr(false);
    tovrel::log::setFile(file);
    tovrel::log::flush();
    tovrel::log::info("a quiet line");
    tovrel::log::flushIfDue();
    EXPECT_EQ(slurp(file).find("a quiet line"), std::string::npos) << "written out before its time";
    ::usleep(300 * 1000);
    tovrel::log::flushIfDue();
    EXPECT_NE(slurp(file).find("info: a quiet line\n"), std::string::npos);
    tovrel::log::setFile({});
    tovrel::log::setStderr(true);
}

}  // namespace
