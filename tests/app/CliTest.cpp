/*
 * Runs the built program as a separate process and judges it by its exit code, its two output
 * streams and the files it leaves. Most tests go through run, which hands a command line to the
 * shell; those that need a copied program, a changed environment or a process id to signal start
 * it themselves. The fixture supplies a temporary folder, and dataDir keeps the program's own data
 * inside it. Tests that need a real window are skipped when there is no display.
 */
#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>

#include "TempDir.h"
#include "support/TestSupport.h"
#include "app/Screenshots.h"

namespace {

// code stays -1 when popen fails or the shell does not exit normally. Real exit codes lie between
// 0 and 255, so the two cannot be confused.
struct Result {
    int code = -1;
    std::string out;
};

// Runs the game binary with `args` (and `env` before it); standard error goes to `errFile` when
// given, else is dropped.
Result run(const std::string& args, const std::string& errFile = "/dev/null", const std::string& env = "") {
    // Nothing is quoted here: the shell splits args at spaces, so a path passed in must not
    // contain spaces or shell characters.
    std::string cmd = env + " " + std::string(TOVREL_BUILD_DIR) + "/app/tovrel " + args + " 2>" + errFile;
    Result r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    // pclose waits for the command and returns a wait status, not an exit code, which is why the
    // next line has to unpack it.
    int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// A file that cannot be opened and an empty file both give an empty string. A test that expects
// some text to be absent therefore needs other evidence that the file was written.
std::string readFile(const std::filesystem::path& p) {
    std::string s;
    if (FILE* f = fopen(p.c_str(), "r")) {
        std::array<char, 4096> buf{};
        size_t n;
        while ((n = fread(buf.data(), 1, buf.size(), f)) > 0) s.append(buf.data(), n);
        fclose(f);
    }
    return s;
}

// Declared early because tests use it before its definition further down. Both unnamed namespaces
// are the same one within a source file.
void writeFile(const std::filesystem::path& p, const std::string& text);

// GoogleTest builds a new fixture for each test, while several runs inside one test share the same
// data folder.
struct CliTest : ::testing::Test {
    TestTempDir dir{"cli"};
    // A subfolder, so that files the test writes itself, such as err.txt, stay apart from the
    // program's data.
    std::string dataDir() const { return "--data-dir " + (dir / "data").string(); }
};

}  // namespace

TEST_F(CliTest, HelpAndVersionPrintToStandardOutputAndSucceed) {
    Result help = run("--help");
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("--headless"), std::string::npos);
    EXPECT_NE(help.out.find("--scene"), std::string::npos);
    Result version = run("--version");
    EXPECT_EQ(version.code, 0);
    // With position 0, rfind can match only at the very start, so this is a test for a prefix.
    EXPECT_EQ(version.out.rfind("tovrel ", 0), 0u);
}

TEST_F(CliTest, BadInputIsOneClearErrorLineAndAFailure) {
    struct Case {
        std::string args;
        std::string mustSay;
    };
    for (const Case& c : {Case{"--headless --scene NoSuchScene", "unknown scene \"NoSuchScene\""},
                          Case{"--headless --scene ../../etc/passwd", "unknown scene"},
                          Case{"--headless --frames -3", "--frames"},
                          Case{"--bogus", "--bogus"},
                          Case{"--windowed 12", "WIDTHxHEIGHT"},
                          Case{"--headless --screenshot x.png", "--screenshot needs a window"},
                          Case{"--headless --frames abc", "expected a whole number"},
                          Case{"--headless --frames 99999999999999999999999", "expected a whole number"},
                          Case{"--headless --record x.json", "--record records a run in the window"}}) {
        auto err = dir / "err.txt";
        Result r = run(c.args + " " + dataDir(), err.string());
        EXPECT_NE(r.code, 0) << c.args;
        EXPECT_TRUE(r.out.empty()) << c.args;
        std::string text = readFile(err);
        // The last "tovrel: " is taken as the start of the error line. Anything printed earlier is
        // passed over, and the expected words must come after this point.
        size_t lastLine = text.rfind("tovrel: ");
        ASSERT_NE(lastLine, std::string::npos) << c.args << ": " << text;
        EXPECT_NE(text.find(c.mustSay, lastLine), std::string::npos) << c.args << ": " << text;
        if (c.mustSay == "expected a whole number") {
            // Measured from the prefix to the end of the output, so the message has to stay short
            // even for the number that is too large for a 64-bit integer.
            EXPECT_LT(text.size() - lastLine, 200u) << c.args << ": " << text;
        }
    }
}

TEST_F(CliTest, AnUnusableDataFolderSaysWhy) {
    auto err = dir / "err.txt";
    // A plain file stands where a folder is needed, so nothing can be created below it. This fails
    // for root as well, which a folder without write permission would not.
    writeFile(dir / "plainfile", "");
    Result r = run("--headless --frames 5 --data-dir " + (dir / "plainfile" / "data").string(), err.string());
    EXPECT_EQ(r.code, 1);
    const std::string text = readFile(err);
    EXPECT_NE(text.find("cannot use the data folder"), std::string::npos) << text;
    EXPECT_NE(text.find("Not a directory"), std::string::npos) << text;
}

TEST_F(CliTest, InformationLinesGoToTheTimestampedLogUnlessVerbose) {
    auto err = dir / "err.txt";
    ASSERT_EQ(run("--headless --scene Level1 --frames 30 " + dataDir(), err.string()).code, 0);
    EXPECT_EQ(readFile(err).find("info: "), std::string::npos) << readFile(err);
    const std::string log = readFile(dir / "data" / "tovrel.log");
    EXPECT_NE(log.find("info: tovrel "), std::string::npos) << log;
    // Each line starts with its local date and time.
    EXPECT_TRUE(test_support::Pattern(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} info: )").foundIn(log))
        << log.substr(0, 200);
    // The shell's redirection empties err.txt before each run, so the check below sees only the
    // verbose run's output.
    ASSERT_EQ(run("--headless --scene Level1 --frames 30 --verbose " + dataDir(), err.string()).code, 0);
    EXPECT_NE(readFile(err).find("info: "), std::string::npos);
}

TEST_F(CliTest, HeadlessRunPrintsOneJsonLineAndIsRepeatable) {
    std::string args = "--headless --scene Demo --frames 90 --seed 7 " + dataDir();
    Result a = run(args);
    // The second run starts with the data folder the first one left behind, so equal output also
    // shows that the result line does not depend on that.
    Result b = run(args);
    ASSERT_EQ(a.code, 0);
    auto line = test_support::parseJson(a.out);
    EXPECT_EQ(line["scene"], "Demo");
    EXPECT_EQ(line["frames"], 90);
    for (const char* key : {"level", "ended", "completed", "score", "scoreIsTime"}) EXPECT_TRUE(line.contains(key)) << key;
    EXPECT_EQ(a.out, b.out);
    EXPECT_EQ(std::count(a.out.begin(), a.out.end(), '\n'), 1);
    EXPECT_TRUE(std::filesystem::exists(dir / "data" / "prefs.sqlite"));
}

TEST_F(CliTest, NoDisplayIsOneLineThatSuggestsHeadless) {
    auto err = dir / "err.txt";
    // env -u removes the variables for this one command and leaves the test process's own
    // environment as it is.
    std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + std::string(TOVREL_BUILD_DIR) +
                      "/app/tovrel --scene Demo --frames 5 " + dataDir() + " 2>" + err.string() + " >/dev/null";
    int status = std::system(cmd.c_str());
    EXPECT_NE(WEXITSTATUS(status), 0);
    std::string text = readFile(err);
    size_t line = text.rfind("tovrel: ");
    ASSERT_NE(line, std::string::npos) << text;
    EXPECT_NE(text.find("--headless", line), std::string::npos) << text;
}

TEST_F(CliTest, ShippedContentIsValid) {
    Result r = run("--check-content " + dataDir());
    // On failure the program's own report becomes the test's message.
    EXPECT_EQ(r.code, 0) << r.out;
}

TEST(ScreenshotNames, NeverOverwriteAnExistingFile) {
    TestTempDir shots("shots");
    const std::filesystem::path& dir = shots.path();
    auto first = tovrel::nextScreenshotPath(dir);
    EXPECT_EQ(first.filename().string().rfind("SomeLevel", 0), 0u);
    EXPECT_EQ(first.extension(), ".png");
    { FILE* f = fopen(first.c_str(), "w"); fclose(f); }
    auto second = tovrel::nextScreenshotPath(dir);
    // Within the same second the name gets a counter instead of replacing the file.
    if (second.stem().string().substr(0, first.stem().string().size()) == first.stem().string()) {
        EXPECT_NE(second, first);
    }
    // Holds whether or not the clock moved on to a new second between the two calls: the name
    // offered must be free.
    EXPECT_FALSE(std::filesystem::exists(second));
}

namespace {

// An empty DISPLAY counts as no display, and so does a session that sets only WAYLAND_DISPLAY.
bool haveDisplay() { return std::getenv("DISPLAY") && *std::getenv("DISPLAY"); }

// Waits until the process has a handler for SIGTERM (its caught-signals mask in /proc), at most
// `seconds`; false when it never got one or ended first.
bool catchesSigterm(pid_t pid, int seconds) {
    const std::string status = "/proc/" + std::to_string(pid) + "/status";
    // One look every 10 ms makes a hundred a second, so a limit of 60 seconds allows 6000 looks.
    for (int i = 0; i < seconds * 100; ++i) {
        // Opened afresh on each round so that the mask read is the current one.
        std::ifstream in(status);
        if (!in) return false;
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("SigCgt:", 0) != 0) continue;
            // Skips the seven characters of "SigCgt:"; stoull passes over the white space that
            // follows and reads the rest as hexadecimal.
            const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
            // Signal n is bit n - 1 of the mask. SIGTERM is 15 on Linux, so this tests bit 14,
            // which is 0x4000.
            if (mask & (1ULL << (SIGTERM - 1))) return true;
        }
        ::usleep(10 * 1000);
    }
    return false;
}

// A fatal assertion needs a function returning void, and it leaves only this helper: the calling
// test carries on after a failed open.
void writeFile(const std::filesystem::path& p, const std::string& text) {
    FILE* f = fopen(p.c_str(), "w");
    ASSERT_NE(f, nullptr) << p;
    fputs(text.c_str(), f);
    fclose(f);
}

}  // namespace

// The desktop libraries take longer to load than a headless run takes to start: it loads them
// only for what needs them, here a timeline's key names.
TEST_F(CliTest, AHeadlessRunLoadsTheDesktopLibrariesOnlyWhenItNeedsThem) {
    const auto err = dir / "loader.txt";
    // LD_DEBUG=files makes the dynamic loader report the libraries it handles on standard error,
    // which run sends to the file.
    Result r = run("--headless --frames 1 " + dataDir(), err.string(), "LD_DEBUG=files");
    EXPECT_EQ(r.code, 0);
    std::string loaded = readFile(err);
    // Guards the searches below, which would all pass on an empty report.
    EXPECT_NE(loaded.find("libBulletDynamics"), std::string::npos) << "the loader's report is missing";
    for (const char* lib : {"libSDL2", "libGL", "tovrel-desktop"}) EXPECT_EQ(loaded.find(lib), std::string::npos) << lib;

    const auto timeline = dir / "keys.json";
    writeFile(timeline, R"({"version": 1, "events": [{"frame": 2, "key": "escape"}]})");
    r = run("--headless --scene Level1 --frames 5 --input " + timeline.string() + " " + dataDir(), err.string(),
            "LD_DEBUG=files");
    EXPECT_EQ(r.code, 0);
    loaded = readFile(err);
    EXPECT_NE(loaded.find("tovrel-desktop"), std::string::npos);
}

// A game copied without its window module still plays headless; a window fails at once with the
// reason, once, instead of a crash. A damaged module is named with the loader's reason.
TEST_F(CliTest, WithoutItsWindowModuleTheGameRunsHeadlessAndRefusesAWindowClearly) {
    const auto bin = dir / "bin";
    std::filesystem::create_directories(bin);
    // Only the program is copied, so the new folder holds no module, and the build folder stays
    // untouched.
    std::filesystem::copy_file(std::string(TOVREL_BUILD_DIR) + "/app/tovrel", bin / "tovrel");
    // Needed because run always starts the program in the build folder. It returns the exit code,
    // or -1 after an abnormal end, together with the whole of standard error.
    auto play = [&](const std::string& args) {
        const auto err = dir / "err.txt";
        const std::string cmd = (bin / "tovrel").string() + " " + args + " " + dataDir() + " >/dev/null 2>" + err.string();
        const int status = std::system(cmd.c_str());
        return std::make_pair(WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(err));
    };
    auto [code, err] = play("--headless --scene Level1 --frames 5");
    EXPECT_EQ(code, 0) << err;
    std::tie(code, err) = play("--scene Level1 --frames 5 --screenshot " + (dir / "shot.png").string());
    EXPECT_EQ(code, 1) << err;
    EXPECT_NE(err.find("tovrel: cannot open a window"), std::string::npos) << err;
    EXPECT_NE(err.find("tovrel-desktop.so is neither beside"), std::string::npos) << err;

    const auto module = bin / "tovrel-desktop.so";
    // This file is found but cannot be loaded, which is a different failure from the absent module
    // above.
    writeFile(module, "not a library");
    std::tie(code, err) = play("--scene Level1 --frames 5 --screenshot " + (dir / "shot.png").string());
    EXPECT_EQ(code, 1) << err;
    // If the phrase is absent, find returns npos and substr throws, which GoogleTest reports as a
    // failure of this test.
    const std::string line = err.substr(err.find("tovrel: cannot open a window"));
    const auto first = line.find(module.string());
    ASSERT_NE(first, std::string::npos) << err;
    // Searching from one past the first match finds only a second mention.
    EXPECT_EQ(line.find(module.string(), first + 1), std::string::npos) << "the module named twice: " << line;
}

TEST_F(CliTest, QQuitsAWindowedRunAtOnceWithSuccess) {
    if (!haveDisplay()) GTEST_SKIP() << "no display";
    const auto timeline = dir / "quit.json";
    // The control key goes down on frame 20 and is not released in this script, so q arrives in
    // the same frame with it held.
    writeFile(timeline, R"({"version": 1, "events": [{"frame": 20, "keyDown": "left ctrl"}, {"frame": 20, "key": "q"}]})");
    // Without the quit key this run would last 100000 frames.
    Result r = run("--scene Level1 --frames 100000 --input " + timeline.string() + " " + dataDir());
    EXPECT_EQ(r.code, 0);
    // Quitting early must still leave the preferences on disk.
    EXPECT_TRUE(std::filesystem::exists(dir / "data" / "prefs.sqlite"));
}

TEST_F(CliTest, AScreenshotRunStopsOnSigterm) {
    if (!haveDisplay()) GTEST_SKIP() << "no display";
    // Forked directly because the signal must reach the game's own process, and popen does not
    // give out a process id.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const std::string exe = std::string(TOVREL_BUILD_DIR) + "/app/tovrel";
        const std::string data = (dir / "data").string();
        const std::string shot = (dir / "never.png").string();
        freopen("/dev/null", "w", stderr);
        execl(exe.c_str(), exe.c_str(), "--scene", "Level1", "--frames", "1000000", "--screenshot", shot.c_str(),
              "--data-dir", data.c_str(), static_cast<char*>(nullptr));
        // Reached only if execl fails. _exit ends the child without running the exit handlers or
        // flushing the buffers it inherited from the test process.
        _exit(127);
    }
    // A SIGTERM before the window's library has taken the signal kills the game outright, which is
    // not what this asks: on a loaded machine that start can take longer than any fixed wait.
    const bool catches = catchesSigterm(pid, 60);
    ::usleep(300 * 1000);
    ::kill(pid, SIGTERM);
    // Filled by whichever waitpid call collects the child. The loop below polls 400 times at 50
    // ms, so it waits about 20 seconds at most.
    int status = 0;
    // A run that ignored the signal would take many minutes; give it a few seconds.
    for (int i = 0; i < 400 && ::waitpid(pid, &status, WNOHANG) == 0; ++i) ::usleep(50 * 1000);
    // Zero means the child is still running. If the loop has already collected it, this call
    // returns -1 and leaves status as the loop set it.
    if (::waitpid(pid, &status, WNOHANG) == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        FAIL() << "the screenshot run went on after SIGTERM";
    }
    // Checked only now that the child has been collected: a fatal assertion returns at once, and
    // an earlier one would have left the game running.
    ASSERT_TRUE(catches) << "the run never took SIGTERM";
    // The game has to end by itself. A process killed outright by the signal would not count as
    // exited.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "never.png"));
}

// A run played in a window at a varying frame rate, recorded, replays headless to the same end.
TEST_F(CliTest, ARecordedWindowedRunReplaysHeadlessToTheSameOutcome) {
    if (!haveDisplay()) GTEST_SKIP() << "no display";
    // The first 130 frames at uneven steps, the rest at the window's own pace. The level ends (the
    // grown sphere meets the red ceiling) within the uneven steps: an idle machine runs the window
    // far faster than 60 frames a second, and would not get there in the few frames at its own pace.
    nlohmann::json steps = nlohmann::json::array();
    // One round of the four steps is about 0.263 s. The 130 steps are 32 rounds and two more,
    // about 8.58 s in all, where 130 frames at 60 a second would give 2.17 s.
    const float cycle[] = {0.05f, 0.1f, 0.08f, 1.0f / 30};
    for (int i = 0; i < 130; ++i) steps.push_back(cycle[i % 4]);
    nlohmann::json script = {{"version", 1},
                             {"screen", {1280, 720}},
                             {"frameTimes", steps},
                             {"events",
                              {{{"frame", 30}, {"tap", {1000, 300}}},
                               {{"frame", 50}, {"key", "escape"}},
                               {{"frame", 55}, {"window", "focusLost"}},
                               {{"frame", 60}, {"key", "escape"}}}}};
    const auto timeline = dir / "played.json";
    const auto recording = dir / "recorded.json";
    writeFile(timeline, test_support::dumpJson(script));
    // The tap at 1000, 300 is meant for the script's 1280x720 screen and lies outside the pixels
    // of this 320x240 window.
    Result played = run("--scene Level2 --windowed 320x240 --frames 150 --input " + timeline.string() + " --record " +
                        recording.string() + " " + dataDir());
    ASSERT_EQ(played.code, 0);
    const nlohmann::json rec = test_support::parseJson(readFile(recording));
    EXPECT_EQ(rec["scene"], "Level2");
    // The 130 scripted steps plus 20 at the window's own pace.
    ASSERT_EQ(rec["frameTimes"].size(), 150u);
    // The script asks for 0.05 and then 0.1, so equal values would mean the uneven steps had not
    // been recorded.
    EXPECT_NE(rec["frameTimes"][0], rec["frameTimes"][1]);
    const nlohmann::json& recorded = rec["outcome"];
    // Without an end in the recording, the comparison below would say little about the outcome.
    ASSERT_TRUE(recorded["ended"].get<bool>()) << test_support::dumpJson(recorded);

    auto err = dir / "replay-err.txt";
    // Neither scene nor frame count is passed, so both have to come from the recording; the loop
    // below compares them too.
    Result replay = run("--headless --input " + recording.string() + " " + dataDir(), err.string());
    ASSERT_EQ(replay.code, 0) << readFile(err);
    const auto replayed = test_support::parseJson(replay.out);
    // The values are compared exactly, the score included, with no tolerance for rounding.
    for (const char* key : {"scene", "frames", "ended", "completed", "level", "endFrame", "score"})
        EXPECT_EQ(replayed[key], recorded[key]) << key;
    EXPECT_EQ(readFile(err).find("differently"), std::string::npos) << readFile(err);
}
