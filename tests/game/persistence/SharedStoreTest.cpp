// The store as players really meet it: two games on one data folder, values the game never wrote,
// files it may not write, a disk that fills up, and files that are not a store at all.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <thread>

#include "engine/services/Log.h"
#include "TempDir.h"
#include "engine/store/PreferenceStore.h"
#include "game/persistence/SaveProblems.h"
#include "game/persistence/Saver.h"

using tovrel::PreferenceStore;
namespace fs = std::filesystem;

namespace {

// Gives each test a folder and a store path but opens no store, because the tests first fork,
// damage the file or change its permissions. The members are public so that the damage functions
// in the last test can reach the path.
class SharedStoreTest : public ::testing::Test {
public:
    void SetUp() override {
        tovrel::log::setStderr(false);
        temp.emplace("shared");
        dir = temp->path();
        // Other users may enter and read the folder, because one test switches its child to a
        // different user id and still has to reach the store.
        fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
        file = dir / "prefs.sqlite";
    }
    void TearDown() override {
        // A test may have taken away the write permission that deleting the folder's contents
        // needs, so it is given back first. The error code keeps this from throwing when the test
        // has already removed the folder.
        std::error_code ec;
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
        temp.reset();
        tovrel::log::setStderr(true);
    }
    // Runs `body` in a child process with its own global store on `file`; its exit status.
    int inChild(const std::function<int()>& body) {
        // The child leaves through _exit, which runs no destructors and none of the test
        // framework's exit handlers. The inner block therefore closes the store before that call.
        const pid_t pid = ::fork();
        if (pid == 0) {
            int code = 1;
            {
                PreferenceStore::ScopedGlobal scope(file);
                code = body();
            }
            ::_exit(code);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A child killed by a signal returns 100 plus the signal number, for example 109 for
        // signal 9, so a crash cannot pass for success or for one of the small codes the bodies
        // return.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
    }
    // Works on the file through a plain SQLite connection, so a test can store what the game's own
    // store would not write.
    void sql(const std::string& statement) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, statement.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << statement;
        sqlite3_close(db);
    }
    std::optional<TestTempDir> temp;
    fs::path dir, file;
};

// With the game's own busy timeout, a launch for each run, the first ones making the store: a game
// that cannot get the lock keeps its update for later, and a journal another game is writing is
// never taken for a stranger's.
TEST_F(SharedStoreTest, GamesSharingAFolderLoseNoFailedAttempt) {
    constexpr int kGames = 16, kFailures = 30;
    std::vector<pid_t> games;
    for (int g = 0; g < kGames; ++g) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            for (int i = 0; i < kFailures; ++i) {
                PreferenceStore::ScopedGlobal scope(file);
                Saver::saveRunProgress({1, false, 2.0f + static_cast<float>(i)});
            }
            ::_exit(0);
        }
        games.push_back(pid);
    }
    for (pid_t pid : games) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    PreferenceStore::ScopedGlobal scope(file);
    EXPECT_EQ(Saver::getNumberOfFailedAttemptsForLevel(1), kGames * kFailures);
    for (const auto& e : fs::directory_iterator(dir)) EXPECT_EQ(e.path().string().find("-wal."), std::string::npos) << e.path();
}

// Another holder keeps the lock past the game's busy timeout while two games end their runs: each
// keeps its updates, shows them, and saves them once the lock is had, at the latest as it quits.
TEST_F(SharedStoreTest, AnUpdateBlockedPastTheTimeoutIsSavedLaterNeverLost) {
    { PreferenceStore make(file); }
    for (int trial = 0; trial < 3; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        sql("DELETE FROM prefs");
        // A process of its own: SQLite's locks are per process, and a forked game would share ours.
        // It holds the lock until both games have made both updates and found them still waiting,
        // however slowly a loaded machine runs them, and lets them quit only once it has let go.
        int locked[2], updated[2], released[2];
        ASSERT_EQ(::pipe(locked), 0);
        ASSERT_EQ(::pipe(updated), 0);
        ASSERT_EQ(::pipe(released), 0);
        const pid_t holder = ::fork();
        if (holder == 0) {
            sqlite3* db = nullptr;
            if (sqlite3_open(file.c_str(), &db) != SQLITE_OK ||
                sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
                ::_exit(1);
            if (::write(locked[1], "x", 1) != 1) ::_exit(2);
            for (int reported = 0; reported < 2;) {
                pollfd in{updated[0], POLLIN, 0};
                if (::poll(&in, 1, 30000) != 1) ::_exit(5);  // a game that never reports
                char b = 0;
                if (::read(updated[0], &b, 1) != 1) ::_exit(6);
                ++reported;
            }
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(db);
            if (::write(released[1], "xx", 2) != 2) ::_exit(7);
            ::_exit(0);
        }
        char byte = 0;
        ASSERT_EQ(::read(locked[0], &byte, 1), 1);
        std::vector<pid_t> games{holder};
        for (const float freePlayScore : {13.12f, 2.88f}) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                int code = 0;
                {
                    PreferenceStore::ScopedGlobal scope(file);
                    Saver::saveRunProgress({1, false, 4});
                    if (Saver::getNumberOfFailedAttemptsForLevel(1) != 1) code = 3;  // what the summary shows
                    Saver::saveRunProgress({-1, false, freePlayScore});
                    if (PreferenceStore::global().pendingWrites() == 0) code = 4;  // still blocked
                    char b = 0;
                    if (::write(updated[1], "x", 1) != 1 || ::read(released[0], &b, 1) != 1) code = 8;
                }
                ::_exit(code);
            }
            games.push_back(pid);
        }
        for (int* p : {locked, updated, released}) {
            ::close(p[0]);
            ::close(p[1]);
        }
        for (pid_t pid : games) {
            int status = 0;
            ::waitpid(pid, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        }
        PreferenceStore::ScopedGlobal scope(file);
        EXPECT_EQ(Saver::getNumberOfFailedAttemptsForLevel(1), 2);
        EXPECT_FLOAT_EQ(Saver::getBestTimeForLevel(-1), 13.12f) << "a lower free-play score never replaces a higher";
    }
}

TEST_F(SharedStoreTest, ABetterRunOfAnotherGameIsNeverUndoneNorGivenTheWrongRecording) {
    PreferenceStore::ScopedGlobal scope(file);
    // The recordings differ in length and in content, 8 frames of ones and 6 frames of twos, so
    // the checks at the end can tell which was kept.
    const Recording slow(8, RecordedFrame{1, 1, 1});
    const Recording fast(6, RecordedFrame{2, 2, 2});
    // This game finished in 20 s; before it stores its recording, another game stores 15 s.
    Saver::SaveLevelStats({4, true, 20});
    ASSERT_EQ(inChild([&] {
                  Saver::SaveLevelStats({4, true, 15});
                  return Saver::saveRecordingOfBestRun(fast, {4, true, 15}) ? 0 : 1;
              }),
              0);
    // The stored best is now 15, so a run of 20 is no longer the best and its recording is
    // refused. Accepting it would show a 20 second ghost beside a 15 second time.
    EXPECT_FALSE(Saver::saveRecordingOfBestRun(slow, {4, true, 20}));
    Saver::SaveLevelStats({4, true, 20});  // a slower result arriving late changes nothing
    EXPECT_FLOAT_EQ(Saver::getBestTimeForLevel(4), 15);
    auto stored = Saver::readHighScoreRecording(4);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->size(), fast.size());
    EXPECT_FLOAT_EQ(stored->front().x, 2);
}

TEST_F(SharedStoreTest, StoredBestsTheGameCannotUseAreReplacedByARealRun) {
    struct Case {
        const char* what;
        int level;
        const char* value;
        float run;
    };
    // The value goes into the statement as an SQL literal, so its storage type is exactly as
    // written. The integer 5 would beat 12.5 if it were read as a number, so its replacement shows
    // that only a real number counts as a best. Zero is useless as a time but is a valid free-play
    // score, as the last case stores 0.
    for (const Case& c : {Case{"a blob", 3, "x'00ff'", 12.5f}, Case{"NULL", 3, "NULL", 12.5f},
                          Case{"zero seconds", 3, "0.0", 12.5f}, Case{"a negative time", 3, "-1.0", 12.5f},
                          Case{"an integer", 3, "5", 12.5f}, Case{"negative free-play score", -1, "-1.0", 0.0f}}) {
        SCOPED_TRACE(c.what);
        fs::remove(file);
        { PreferenceStore make(file); }
        // Inserted while no store is open, so the store opened next meets the value on disk and
        // not in its own memory.
        sql("INSERT INTO prefs VALUES('" + Saver::bestTimeKey(c.level) + "', " + c.value + ")");
        PreferenceStore::ScopedGlobal scope(file);
        EXPECT_FALSE(Saver::hasBestTimeForLevel(c.level));
        Saver::SaveLevelStats({c.level, true, c.run});
        EXPECT_TRUE(Saver::hasBestTimeForLevel(c.level));
        EXPECT_FLOAT_EQ(Saver::getBestTimeForLevel(c.level), c.run);
    }
}

TEST_F(SharedStoreTest, AFullDiskCostsTheRecordingNeverTheBestTime) {
    for (const bool together : {false, true}) {
        SCOPED_TRACE(together ? "written with the result" : "written after it");
        fs::remove(file);
        { PreferenceStore make(file); }
        const int code = inChild([&] {
            ::signal(SIGXFSZ, SIG_IGN);
            // Room for a few pages more than the store has, not for a long recording.
            struct rlimit limit{200 * 1024, 200 * 1024};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
            const Recording tooLong(40000, RecordedFrame{1, 2, 3});
            if (together) {
                // As the summary saves a new best: the joint commit fails whole, the result goes alone.
                if (Saver::saveRunProgressWithRecording({2, true, 30}, tooLong)) return 11;
                Saver::saveRunProgress({2, true, 30});
            } else {
                Saver::SaveLevelStats({2, true, 30});
                if (Saver::saveRecordingOfBestRun(tooLong, {2, true, 30})) return 11;
            }
            // Later progress is not stuck behind the recording that did not fit.
            Saver::SaveLevelStats({3, true, 44});
            Saver::addFailedAttemptForLevel(5);
            // What the player is told: the recording that did not fit.
            if (SaveProblems::textFor(PreferenceStore::global().troubles()) != SaveProblems::DISK_FULL_TEXT) return 13;
            return PreferenceStore::global().pendingWrites() == 0 ? 0 : 12;
        });
        ASSERT_EQ(code, 0);
        PreferenceStore::ScopedGlobal scope(file);
        EXPECT_FLOAT_EQ(Saver::getBestTimeForLevel(2), 30);
        EXPECT_TRUE(Saver::levelIsCompleted(2));
        EXPECT_FLOAT_EQ(Saver::getBestTimeForLevel(3), 44);
        EXPECT_EQ(Saver::getNumberOfFailedAttemptsForLevel(5), 1);
        EXPECT_FALSE(Saver::readHighScoreRecording(2));
    }
}

// A new best is saved with its recording in one commit: the ghost's next read finds it, a longer
// one's tail goes with it, and a game that quits in the same frame leaves it whole on disk.
TEST_F(SharedStoreTest, ANewBestSavedWithItsRecordingIsReadBackAndSurvivesAnImmediateQuit) {
    const Recording longer(3000, RecordedFrame{1, 2, 3});
    const Recording shorter(2000, RecordedFrame{4, 5, 6});
    const int code = inChild([&] {
        if (!Saver::saveRunProgressWithRecording({6, true, 30}, longer)) return 21;
        const auto ghost = Saver::readHighScoreRecording(6);
        if (!ghost || ghost->size() != longer.size()) return 20;
        if (!Saver::saveRunProgressWithRecording({6, true, 25}, shorter)) return 22;
        Saver::saveSFXVolume(0.25f);
        PreferenceStore::global().close();
        ::_exit(0);
    });
    ASSERT_EQ(code, 0);
    PreferenceStore::ScopedGlobal scope(file);
    EXPECT_FLOAT_EQ(Saver::getBestTimeForLevel(6), 25);
    EXPECT_FLOAT_EQ(Saver::readSFXVolume(), 0.25f);
    const auto stored = Saver::readHighScoreRecording(6);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->size(), shorter.size()) << "the longer one's tail went in the same commit";
    EXPECT_FLOAT_EQ(stored->back().x, 5);
    EXPECT_FALSE(PreferenceStore::global().hasKey(Saver::recordingKey(6, "timestamp", 2000)));
}

TEST_F(SharedStoreTest, AnIntactStoreThisUserMayNotWriteIsReadNeverMovedAside) {
    {
        PreferenceStore::ScopedGlobal scope(file);
        Saver::SaveLevelStats({0, true, 9});
    }
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    for (const bool folderToo : {false, true}) {
        SCOPED_TRACE(folderToo ? "read-only folder" : "read-only file");
        if (folderToo) fs::permissions(dir, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                                       fs::perm_options::remove);
        const int code = inChild([&] {
            // Root may write anything: play the part of an ordinary user.
            if (::geteuid() == 0 && ::setuid(65534) != 0) return 20;
            PreferenceStore::ScopedGlobal scope(file);
            if (!PreferenceStore::global().readOnly()) return 21;
            if (!Saver::levelIsCompleted(0) || Saver::getBestTimeForLevel(0) != 9) return 22;
            Saver::SaveLevelStats({1, true, 5});  // kept for this run only
            if (!Saver::levelIsCompleted(1)) return 23;
            if (SaveProblems::textFor(PreferenceStore::global().troubles()) != SaveProblems::READ_ONLY_TEXT) return 24;
            return 0;
        });
        EXPECT_EQ(code, 0);
    }
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
    int asideCount = 0;
    for (const auto& e : fs::directory_iterator(dir)) asideCount += e.path().string().find(".corrupt-") != std::string::npos;
    EXPECT_EQ(asideCount, 0);
    PreferenceStore::ScopedGlobal scope(file);
    EXPECT_FLOAT_EQ(Saver::getBestTimeForLevel(0), 9);
    EXPECT_FALSE(Saver::levelIsCompleted(1));
}

// Each damaged store as the player meets it: the game goes on, says it once in the log, and tells
// the player on screen when progress cannot be saved or was set aside.
TEST_F(SharedStoreTest, DamagedStoresNeverStopTheGame) {
    auto withProgress = [](SharedStoreTest& t) {
        {
            PreferenceStore::ScopedGlobal scope(t.file);
            Saver::SaveLevelStats({5, true, 40});
        }
        t.sql("PRAGMA journal_mode=DELETE");  // its own journal into the file, out of the way
    };
    auto strangerJournal = [](SharedStoreTest& t, bool ofThisGame) {
        const fs::path other = t.dir / "other" / "prefs.sqlite";
        fs::create_directories(other.parent_path());
        sqlite3* db = nullptr;
        if (ofThisGame) {
            PreferenceStore another(other);
            another.setInt(Saver::completedKey(5), 0);
            another.flush();
            another.close();
        } else {
            sqlite3_open(other.c_str(), &db);
            sqlite3_exec(db,
                         "PRAGMA journal_mode=WAL; CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID;"
                         "INSERT INTO prefs VALUES('level5completed', 0)",
                         nullptr, nullptr, nullptr);
        }
        fs::copy_file(other.string() + "-wal", t.file.string() + "-wal");
        if (db) sqlite3_close(db);
    };
    struct Case {
        const char* what;
        std::function<void(SharedStoreTest&)> damage;
        bool savedToDisk;       // a later run reads what this one saved
        bool earlierKept;       // the progress stored before the damage is still there
        const char* logLine;    // part of the one line logged, or "" for none
        std::string sees;       // what the player is told on screen, "" for nothing
    };
    const std::vector<Case> cases = {
        {"zero-length file", [](SharedStoreTest& t) { std::ofstream(t.file); }, true, false, "", ""},
        {"garbage", [](SharedStoreTest& t) { std::ofstream(t.file) << std::string(5000, 'g'); }, true, false,
         "moved it to", SaveProblems::SET_ASIDE_TEXT},
        {"truncated store",
         [](SharedStoreTest& t) {
             {
                 PreferenceStore s(t.file);
                 for (int i = 0; i < 2000; ++i) s.setInt("k" + std::to_string(i), i);
             }
             // The rows into the file itself, out of the journal a closed store leaves.
             t.sql("PRAGMA wal_checkpoint(TRUNCATE)");
             fs::resize_file(t.file, fs::file_size(t.file) / 2);
         },
         true, false, "moved it to", SaveProblems::SET_ASIDE_TEXT},
        {"foreign schema",
         [](SharedStoreTest& t) { t.sql("CREATE TABLE prefs(a, b, c, d); INSERT INTO prefs VALUES(1, 2, 3, 4)"); }, true,
         false, "moved it to", SaveProblems::SET_ASIDE_TEXT},
        {"folder in the file's place", [](SharedStoreTest& t) { fs::create_directories(t.file / "inner"); }, true, false,
         "moved it to", SaveProblems::SET_ASIDE_TEXT},
        {"journal of another store of this game",
         [&](SharedStoreTest& t) {
             withProgress(t);
             strangerJournal(t, true);
         },
         true, true, "written for another database", ""},
        {"journal of another SQLite file with a prefs table",
         [&](SharedStoreTest& t) {
             withProgress(t);
             strangerJournal(t, false);
         },
         true, true, "written for another database", ""},
        {"folder in the journal's place",
         [&](SharedStoreTest& t) {
             withProgress(t);
             fs::create_directories(t.file.string() + "-wal");
         },
         false, true, "is not a file", SaveProblems::READ_ONLY_TEXT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        fs::create_directories(dir);
        c.damage(*this);
        tovrel::log::startCapture();
        std::string told;
        {
            PreferenceStore::ScopedGlobal scope(file);
            Saver::SaveLevelStats({0, true, 3});
            EXPECT_TRUE(Saver::levelIsCompleted(0));
            EXPECT_EQ(Saver::levelIsCompleted(5), c.earlierKept);
            told = SaveProblems::textFor(PreferenceStore::global().troubles());
        }
        auto lines = tovrel::log::stopCapture();
        if (*c.logLine) {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find(c.logLine), std::string::npos) << lines[0];
        } else {
            EXPECT_TRUE(lines.empty());
        }
        EXPECT_EQ(told, c.sees);
        PreferenceStore::ScopedGlobal again(file);
        EXPECT_EQ(Saver::levelIsCompleted(0), c.savedToDisk);
        EXPECT_EQ(Saver::levelIsCompleted(5), c.earlierKept);
        if (c.earlierKept) {
            int aside = 0;
            for (const auto& e : fs::directory_iterator(dir)) aside += e.path().string().find(".corrupt-") != std::string::npos;
            EXPECT_EQ(aside, 0) << "an intact store is never set aside";
        }
    }
    // A data folder that is a file: the game plays from memory.
    fs::remove_all(dir);
    std::ofstream(dir.string()) << "not a folder";
    tovrel::log::startCapture();
    {
        PreferenceStore::ScopedGlobal scope(dir / "prefs.sqlite");
        Saver::SaveLevelStats({0, true, 3});
        EXPECT_TRUE(Saver::levelIsCompleted(0));
    }
    auto lines = tovrel::log::stopCapture();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("kept in memory"), std::string::npos) << lines[0];
    fs::remove(dir);
}

}  // namespace
