// `cmake --install` into a temporary prefix gives a game that a desktop accepts and that runs
// from its prefix, reading the installed content rather than the source tree.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

using Shell = test_support::CommandRun;
Shell sh(const std::string& cmd) { return test_support::runCommand(cmd); }

// The shell's own lookup decides: `command -v` exits 0 only when it finds the tool. The name goes
// into the command unquoted, so pass a plain word.
bool have(const char* tool) { return sh(std::string("command -v ") + tool + " >/dev/null").code == 0; }

// A file that cannot be opened gives an empty string, so a missing log shows up as a failed search
// in the caller.
std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(Install, IntoAPrefixGivesAValidDesktopGameThatRunsFromThere) {
    // The process id keeps test processes running side by side out of each other's prefix.
    const fs::path prefix = fs::temp_directory_path() / ("tovrel-install-" + std::to_string(::getpid()));
    // Ids get reused, and files left from an earlier run could satisfy the existence checks below.
    fs::remove_all(prefix);
    Shell install = sh("cmake --install " + std::string(TOVREL_BUILD_DIR) + " --prefix " + prefix.string());
    ASSERT_EQ(install.code, 0) << install.out;

    const fs::path share = prefix / "share";
    const std::string id = "org.tovrel.Tovrel";
    for (const fs::path& p : {prefix / "bin" / "tovrel", share / "applications" / (id + ".desktop"),
                              share / "icons/hicolor/scalable/apps" / (id + ".svg"),
                              share / "metainfo" / (id + ".metainfo.xml"), share / "man/man6/tovrel.6",
                              share / "tovrel/content/scenes/Level1.json",
                              share / "tovrel/content/audio/music_menu.ogg"})
        EXPECT_TRUE(fs::exists(p)) << p;

    if (have("desktop-file-validate")) {
        Shell r = sh("desktop-file-validate " + (share / "applications" / (id + ".desktop")).string());
        EXPECT_EQ(r.code, 0) << r.out;
        // The validator can print warnings and still exit with 0, so its output must be empty too.
        EXPECT_EQ(r.out, "") << r.out;
    } else {
        // A missing validator fails the test instead of skipping the check unnoticed.
        ADD_FAILURE() << "desktop-file-validate is missing; run scripts/setup.sh";
    }
    if (have("appstreamcli")) {
        Shell r = sh("appstreamcli validate --no-net " + (share / "metainfo" / (id + ".metainfo.xml")).string());
        EXPECT_EQ(r.code, 0) << r.out;
    } else {
        ADD_FAILURE() << "appstreamcli is missing; run scripts/setup.sh";
    }

    // The installed binary, with no hint where the content is, plays a level from the prefix.
    const fs::path data = prefix / "data";
    // Unsetting both variables leaves the binary to find its content by itself. Dropping stderr
    // keeps its messages out of the output parsed below.
    Shell game = sh("env -u TOVREL_CONTENT_DIR -u TOVREL_GENERATED_DIR " + (prefix / "bin/tovrel").string() +
                  " --headless --scene Level1 --frames 30 --data-dir " + data.string() + " 2>/dev/null");
    ASSERT_EQ(game.code, 0) << game.out;
    // Parsing starts at the last brace, which skips anything printed earlier. This needs a flat
    // object: with {"a":{"b":1}} it would start at the inner one.
    auto line = test_support::parseJson(game.out.substr(game.out.rfind('{')));
    EXPECT_EQ(line["scene"], "Level1");
    EXPECT_EQ(line["frames"], 30);
    const std::string log = slurp(data / "tovrel.log");
    EXPECT_NE(log.find("content from " + (share / "tovrel/content").string()), std::string::npos) << log;
    // The window's code is a module the binary finds under the prefix's library folder.
    if (std::getenv("DISPLAY")) {
        const fs::path shot = prefix / "shot.png";
        Shell window = sh((prefix / "bin/tovrel").string() + " --scene Level1 --frames 5 --screenshot " + shot.string() +
                          " --data-dir " + data.string());
        // EXPECT lets a failed window run go on to the removal of the prefix, where ASSERT would
        // return before it.
        EXPECT_EQ(window.code, 0) << window.out;
        EXPECT_TRUE(fs::exists(shot)) << window.out;
    }
    fs::remove_all(prefix);
}

}  // namespace
