/*
 * Saves small images into a temporary folder and checks both the good path and the refusals: an
 * unusable parent, too few pixels and an empty size. Log output to stderr is off in between.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "TempDir.h"
#include "engine/render/Png.h"
#include "engine/services/Log.h"

using namespace tovrel;

namespace {

TEST(Png, WritesAFileAndReportsEveryFailure) {
    log::setStderr(false);
    TestTempDir dir("png");
    // 24 bytes, where a 4 by 4 image at four bytes a pixel needs 64.
    const std::vector<uint8_t> px(4 * 3 * 2, 200);
    const auto good = dir / "shots" / "a.png";
    ASSERT_TRUE(savePng(good, 4, 3, std::vector<uint8_t>(4 * 4 * 3, 128))) << "parent folders are made";
    std::ifstream in(good, std::ios::binary);
    char sig[4] = {};
    in.read(sig, 4);
    // Byte 0 of a PNG signature is not a letter, so the name is read from byte 1.
    EXPECT_EQ(std::string(sig + 1, 3), "PNG");
    EXPECT_FALSE(std::filesystem::exists(dir / "shots" / "a.png.part")) << "no partial file is left";

    std::ofstream(dir / "file") << "x";
    EXPECT_FALSE(savePng(dir / "file" / "b.png", 2, 2, std::vector<uint8_t>(16, 0))) << "parent is a file";
    EXPECT_FALSE(savePng(dir / "c.png", 4, 4, px)) << "fewer pixels than the size needs";
    EXPECT_FALSE(savePng(dir / "d.png", 0, 4, px)) << "empty image";
    EXPECT_FALSE(std::filesystem::exists(dir / "c.png"));
    log::setStderr(true);
}

}  // namespace
