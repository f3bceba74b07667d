// What the game says about bad input from outside: one clear line, a non-zero exit, never an abort.
#include <gtest/gtest.h>

#include "game/persistence/Saver.h"
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Result {
    int code = -1;
    std::string out, err;
};

// Runs the game binary with `args` (and `env` before it); both streams captured.
Result run(const std::string& args, const fs::path& errFile, const std::string& env = "") {
    const std::string cmd = env + " " + std::string(TOVREL_BUILD_DIR) + "/app/tovrel " + args + " 2>" + errFile.string();
    Result r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::ifstream in(errFile);
    r.err.assign(std::istreambuf_iterator<char>(in), {});
    return r;
}

std::string lineWith(const std::string& text, const std::string& part) {
    auto at = text.find(part);
    if (at == std::string::npos) return {};
    auto start = text.rfind('\n', at);
    start = start == std::string::npos ? 0 : start + 1;
    return text.substr(start, text.find('\n', at) - start);
}

struct HardeningCliTest : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tovrel-hard-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string data() const { return "--data-dir " + (dir / "data").string(); }
    fs::path write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name) << text;
        return dir / name;
    }
};

TEST_F(HardeningCliTest, BadTimelinesAndNumbersGiveOneLineAndExitTwo) {
    struct Case {
        const char* what;
        std::string timeline;
        const char* expected;
    };
    const Case cases[] = {
        {"a number past a double", R"({"version": 1, "events": [{"frame": 1e400, "tap": [1, 2]}]})", "number overflow"},
        {"a negative one", R"({"version": 1, "events": [{"frame": 1, "tap": [-1e400, 2]}]})", "number overflow"},
        {"an unknown key name", R"({"version": 1, "events": [{"frame": 1, "key": "UpArrow"}]})", "unknown key name"},
        {"a key given twice", R"({"version": 1, "version": 1, "events": []})", "key given twice"},
        {"a terminal escape in a field name", "{\"version\": 1, \"ev\\u001b[31m\\nts\": []}", "unknown field"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = write("t.json", c.timeline);
        Result r = run("--headless --scene Level1 --frames 5 " + data() + " --input " + file.string(), dir / "err");
        EXPECT_EQ(r.code, 2);
        EXPECT_TRUE(r.out.empty()) << r.out;
        const std::string line = lineWith(r.err, "tovrel: ");
        EXPECT_NE(line.find(c.expected), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << "no raw escape reaches the terminal";
        // Said once, by the game's own line.
        EXPECT_EQ(r.err.find(c.expected), r.err.rfind(c.expected)) << r.err;
    }
    for (const char* seed : {"-1", "18446744073709551616", "1.5"}) {
        Result r = run(std::string("--headless --scene Level1 --frames 1 --seed ") + seed, dir / "err");
        EXPECT_EQ(r.code, 2) << seed;
        EXPECT_NE(r.err.find("--seed: expected a whole number"), std::string::npos) << r.err;
    }
    EXPECT_EQ(run("--headless --scene Level1 --frames 1 " + data() + " --seed 18446744073709551615", dir / "err").code, 0);
}

TEST_F(HardeningCliTest, ABrokenSceneSaysWhyWhenItIsLoaded) {
    const fs::path content = dir / "content";
    fs::copy(fs::path(TOVREL_SOURCE_DIR) / "content", content, fs::copy_options::recursive);
    {
        std::ofstream(content / "materials" / "BlockMat.json") << R"({"format": 1, "colr": [1, 1, 1]})";
    }
    const std::string env = "TOVREL_CONTENT_DIR=" + content.string();
    Result r = run("--headless --scene Level2 --frames 1 " + data(), dir / "err", env);
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.out.empty()) << r.out;
    const std::string fault = "content/materials/BlockMat.json: /colr";
    EXPECT_NE(r.err.find("tovrel: scene \"Level2\" cannot be loaded: " + fault), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(fault), r.err.rfind(fault)) << "one line for one error: " << r.err;
    EXPECT_EQ(r.err.find("unknown scene"), std::string::npos) << r.err;
    // Start-up reads only the scene it starts: the menu uses no block and plays, silent about it.
    r = run("--headless --frames 1 " + data(), dir / "err", env);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err.find(fault), std::string::npos) << r.err;
    // The content check still finds it.
    r = run("--check-content " + data(), dir / "err", env);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(fault), std::string::npos) << r.err;
}

TEST_F(HardeningCliTest, WithoutAHomeTheDataGoesOnlyToAPrivateFolder) {
    const fs::path tmp = dir / "tmp";
    fs::create_directories(tmp);
    const fs::path mine = tmp / ("tovrel-" + std::to_string(::getuid()));
    const fs::path victim = dir / "someone-elses.log";
    std::ofstream(victim) << "theirs\n";
    const std::string env = "env -u HOME -u XDG_DATA_HOME TMPDIR=" + tmp.string();
    const std::string args = "--headless --scene Level1 --frames 5";

    // A planted link in the place of the folder is refused: nothing is written through it.
    fs::create_directory_symlink(dir, mine);
    Result r = run(args, dir / "err", env);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("no private data folder"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "tovrel.log"));
    fs::remove(mine);

    // So is a folder others may write into.
    fs::create_directories(mine);
    fs::permissions(mine, fs::perms::all);
    r = run(args, dir / "err", env);
    EXPECT_NE(r.err.find("no private data folder"), std::string::npos) << r.err;
    fs::remove_all(mine);

    // Made fresh, it is this user's alone.
    r = run(args, dir / "err", env);
    EXPECT_EQ(r.err.find("no private data folder"), std::string::npos) << r.err;
    struct stat st{};
    ASSERT_EQ(::lstat(mine.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(fs::exists(mine / "tovrel.log"));
    std::ifstream in(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "theirs\n");
}

// What could make the game hang, write where it must not, or quietly mean something else is
// refused at once with one line: a pipe for a timeline, the root or the system's own folders
// (also through a link) for the data, an empty value for any option.
TEST_F(HardeningCliTest, HostileCommandLinesAreRefusedAtOnceWithOneLine) {
    const fs::path fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory_symlink("/usr", dir / "looks-like-mine");
    struct Case {
        const char* what;
        std::string args;
        const char* expected;
    };
    const Case cases[] = {
        {"a pipe to replay", "--headless --scene Level1 --input " + fifo.string(), "--input: " },
        {"a pipe to record into", "--record " + fifo.string(), "is a pipe, not a regular file"},
        {"a folder to replay", "--headless --input " + dir.string(), "is a folder, not a regular file"},
        {"the root as the data folder", "--headless --data-dir /", "it is the root of the file system"},
        {"a system folder", "--headless --data-dir /etc/tovrel", "inside the system's own files (/etc)"},
        {"a link into one", "--headless --data-dir " + (dir / "looks-like-mine" / "tovrel").string(),
         "inside the system's own files (/usr)"},
        {"/proc through its parent", "--headless --data-dir /tmp/../proc/self", "(/proc)"},
        {"an empty scene", "--headless --scene ''", "--scene: needs a value"},
        {"an empty data folder", "--headless --data-dir ''", "--data-dir: needs a value"},
        {"an empty timeline", "--headless --input ''", "--input: needs a value"},
        {"an empty content folder", "--headless --content-dir ''", "--content-dir: needs a value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A pipe nobody writes would block an open for ever: the timeout is the failure.
        Result r = run("--frames 5 " + c.args, dir / "err", "timeout 20");
        EXPECT_EQ(r.code, 2) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    EXPECT_NE(run("--headless --input " + fifo.string(), dir / "err").err.find("is a pipe, not a regular file"),
              std::string::npos);
    // A data folder named by the environment is held to the same.
    Result r = run("--headless --scene Level1 --frames 5", dir / "err", "XDG_DATA_HOME=/usr/share");
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("the data folder /usr/share/tovrel cannot hold the game's data"), std::string::npos) << r.err;
}

// The environment's data folder: a relative XDG_DATA_HOME is not one (the data goes under HOME),
// the content check needs none at all, and the log is never written through a link.
TEST_F(HardeningCliTest, TheDataFolderIsOnlyWhereItMayBe) {
    const fs::path home = dir / "home";
    fs::create_directories(home);
    const std::string args = "--headless --scene Level1 --frames 5";
    Result r = run(args, dir / "err", "cd " + dir.string() + " && XDG_DATA_HOME=relative HOME=" + home.string());
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_FALSE(fs::exists(dir / "relative"));
    EXPECT_TRUE(fs::exists(home / ".local" / "share" / "tovrel" / "prefs.sqlite"));

    const fs::path notAFolder = write("not-a-folder", "x");
    r = run("--check-content", dir / "err", "HOME=" + notAFolder.string() + " XDG_DATA_HOME=");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("every shipped file is valid"), std::string::npos) << r.out;

    const fs::path data = dir / "data";
    fs::create_directories(data);
    const fs::path victim = write("victim.txt", "theirs\n");
    fs::create_symlink(victim, data / "tovrel.log");
    r = run(args + " " + this->data(), dir / "err");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("tovrel.log is a link; the log is not written to a file"), std::string::npos) << r.err;
    std::ifstream in(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "theirs\n");
}

// Killed at any moment around a level's end, the store is intact and holds either no result or a
// whole one: a best time with its completion, and a recording of 4 or more whole frames or none;
// and a result once stored is never lost to a later killed run. scripts/killloop.sh runs more rounds
// (TOVREL_KILL_ROUNDS) than the suite's few dozen.
TEST_F(HardeningCliTest, KilledAtRandomAroundALevelsEndTheStoreIsNeverTorn) {
    const char* wanted = std::getenv("TOVREL_KILL_ROUNDS");
    const int rounds = wanted ? std::max(1, std::atoi(wanted)) : 24;
    const std::string solution = (fs::path(TOVREL_SOURCE_DIR) / "content" / "solutions" / "Level1.json").string();
    const fs::path data = dir / "data";
    const std::string bin = std::string(TOVREL_BUILD_DIR) + "/app/tovrel";
    auto start = [&](const fs::path& folder) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            std::freopen("/dev/null", "w", stderr);
            std::freopen("/dev/null", "w", stdout);
            ::execl(bin.c_str(), bin.c_str(), "--headless", "--scene", "Level1", "--input", solution.c_str(), "--data-dir",
                    folder.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        return pid;
    };
    // The kills spread over a whole run as long as this machine takes for one now, and a little past
    // it. A shared machine's pace changes from one second to the next, so every run that gets to
    // its end before its kill tells the time again (the median of those seen).
    using Clock = std::chrono::steady_clock;
    using Micros = std::chrono::microseconds;
    std::vector<long> durations;
    auto whole = [&] {
        std::vector<long> d = durations;
        std::nth_element(d.begin(), d.begin() + d.size() / 2, d.end());
        return d[d.size() / 2];
    };
    int status = 0;
    for (int i = 0; i < 3; ++i) {
        const auto t0 = Clock::now();
        ::waitpid(start(dir / "timing"), &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        durations.push_back(std::chrono::duration_cast<Micros>(Clock::now() - t0).count());
    }
    std::mt19937 rng(12345);
    int finished = 0;
    bool stored = false;
    for (int round = 0; round < rounds; ++round) {
        // Every other round starts from no store, so the first save is killed into as often as a later one.
        if (round % 2 == 0) {
            fs::remove_all(data);
            stored = false;
        }
        const auto t0 = Clock::now();
        const auto killAt = t0 + Micros(std::uniform_int_distribution<long>(0, whole() * 5 / 4)(rng));
        const pid_t pid = start(data);
        bool ended = false;
        while (Clock::now() < killAt) {
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                ended = true;
                durations.push_back(std::chrono::duration_cast<Micros>(Clock::now() - t0).count());
                break;
            }
            std::this_thread::sleep_for(Micros(200));
        }
        if (!ended) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
            ++finished;
            stored = true;  // a run that got to its own end has saved its result
        }

        const fs::path store = data / "prefs.sqlite";
        if (!fs::exists(store)) {
            EXPECT_FALSE(stored) << "round " << round << ": a finished run left no store";
            continue;
        }
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(store.c_str(), &db), SQLITE_OK);
        std::string verdict;
        sqlite3_exec(
            db, "PRAGMA quick_check",
            [](void* out, int, char** v, char**) {
                *static_cast<std::string*>(out) = v[0] ? v[0] : "";
                return 0;
            },
            &verdict, nullptr);
        EXPECT_EQ(verdict, "ok") << "round " << round;
        auto count = [&](const std::string& where) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, ("SELECT count(*) FROM prefs WHERE " + where).c_str(), -1, &st, nullptr);
            int n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
            sqlite3_finalize(st);
            return n;
        };
        // Killed before the store made its table: a fresh store, nothing to check.
        if (count("1") < 0) {
            sqlite3_close(db);
            continue;
        }
        // The keys of Level1's current layout.
        const std::string timeKey = Saver::bestTimeKey(1), doneKey = Saver::completedKey(1);
        auto frames = [](const char* field) {
            std::string k = Saver::recordingKey(1, field, 0);
            k.pop_back();
            return k + "%";
        };
        const int time = count("key = '" + timeKey + "'");
        const int completed = count("key = '" + doneKey + "' AND value = 1");
        EXPECT_EQ(time, completed) << "round " << round << ": a best time and its completion land together";
        const int stamps = count("key LIKE '" + frames("timestamp") + "'");
        EXPECT_EQ(stamps, count("key LIKE '" + frames("x") + "'")) << "round " << round;
        EXPECT_EQ(stamps, count("key LIKE '" + frames("y") + "'")) << "round " << round;
        EXPECT_TRUE(stamps == 0 || stamps >= 4) << "round " << round << ": " << stamps << " frames";
        if (stamps > 0) {
            EXPECT_EQ(time, 1) << "a recording only beside its best time";
        }
        if (time == 1) stored = true;
        EXPECT_TRUE(!stored || time == 1) << "round " << round << ": a stored result was lost";
        sqlite3_close(db);
    }
    std::printf("kill loop: %d rounds of a %.0f ms run, %d killed, %d ran to their end: %s\n", rounds,
                whole() / 1000.0, rounds - finished, finished,
                HasFailure() ? "FAULTS, see above" : "no store torn, no result lost");
    EXPECT_GE(rounds - finished, rounds / 4) << "too few runs were killed before their end to tell anything";
    // And a run left alone afterwards finds the store in order and completes.
    Result r = run("--headless --scene Level1 --input " + solution + " --data-dir " + data.string(), dir / "err");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("\"completed\":true"), std::string::npos) << r.out;
}

}  // namespace

namespace {

// A stored solution names its scene and seed, and a late last tap is not cut off by the default
// length of a headless run: the file alone replays the level to its end.
TEST_F(HardeningCliTest, AStoredSolutionReplaysOnItsOwn) {
    for (const char* scene : {"Level1", "ZGLevel29"}) {
        SCOPED_TRACE(scene);
        const fs::path file = fs::path(TOVREL_SOURCE_DIR) / "content" / "solutions" / (std::string(scene) + ".json");
        Result r = run("--headless --input " + file.string() + " --data-dir " + (dir / scene).string(), dir / "err");
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.out.find("\"scene\":\"" + std::string(scene) + "\""), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("\"completed\":true"), std::string::npos) << r.out;
    }
}

}  // namespace
