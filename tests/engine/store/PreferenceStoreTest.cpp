#include "engine/store/PreferenceStore.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <fstream>
#include <limits>

#include "KillingFiles.h"
#include "TempDir.h"
#include "engine/services/Log.h"

using tovrel::PreferenceStore;
namespace fs = std::filesystem;

namespace {

class PreferenceStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        tovrel::log::setStderr(false);
        file = dir / "nested" / "prefs.sqlite";
    }
    void TearDown() override { tovrel::log::setStderr(true); }
    static bool contains(const std::vector<std::string>& lines, const std::string& part) {
        for (const auto& l : lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    TestTempDir folder{"store"};
    const fs::path& dir = folder.path();
    fs::path file;
};

struct IntCase {
    std::string key;
    std::int32_t value;
};
struct FloatCase {
    std::string key;
    float value;
};

TEST_F(PreferenceStoreTest, ValuesSurviveReopenWithKeysTakenLiterally) {
    const std::vector<IntCase> ints = {
        {"menuopencount", 7},
        {"MenuOpenCount", -3},  // keys are case-sensitive
        {"", 42},
        {"'); DROP TABLE prefs; --", 1},
        {"min", std::numeric_limits<std::int32_t>::min()},
        {"max", std::numeric_limits<std::int32_t>::max()},
        {"level-2completed", 0},
    };
    const std::vector<FloatCase> floats = {
        {"SFXvolume", 0.25f},
        {"level4time", 83.5f},
        {"tiny", std::numeric_limits<float>::denorm_min()},
        {"huge", std::numeric_limits<float>::max()},
        {"negative", -1.0e-3f},
        {"infinite", std::numeric_limits<float>::infinity()},
        {"ünïcode key", 3.0f},
    };
    {
        PreferenceStore store(file);  // the folder does not exist yet
        for (const auto& c : ints) store.setInt(c.key, c.value);
        for (const auto& c : floats) store.setFloat(c.key, c.value);
        store.setFloat("nan", std::numeric_limits<float>::quiet_NaN());
        ASSERT_TRUE(store.flush());
        EXPECT_EQ(store.pendingWrites(), 0u);
    }
    PreferenceStore store(file);
    for (const auto& c : ints) {
        SCOPED_TRACE(c.key);
        EXPECT_TRUE(store.hasKey(c.key));
        EXPECT_EQ(store.getInt(c.key, 99), c.value);
    }
    for (const auto& c : floats) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(store.getFloat(c.key, 99.0f), c.value);
    }
    EXPECT_TRUE(std::isnan(store.getFloat("nan", 1.0f)));
    EXPECT_FALSE(store.hasKey("menuOpenCount"));
    EXPECT_EQ(store.getInt("menuOpenCount", 5), 5);
}

TEST_F(PreferenceStoreTest, KeyHoldsOneKindAndOtherKindReadsDefault) {
    PreferenceStore store(file);
    store.setInt("k", 3);
    EXPECT_EQ(store.getFloat("k", 1.5f), 1.5f);  // buffered
    store.flush();
    EXPECT_EQ(store.getFloat("k", 1.5f), 1.5f);  // stored
    EXPECT_TRUE(store.hasKey("k"));
    store.setFloat("k", 2.0f);
    store.flush();
    EXPECT_EQ(store.getInt("k", -1), -1);
    EXPECT_EQ(store.getFloat("k", 0.0f), 2.0f);
}

TEST_F(PreferenceStoreTest, DeletedKeyIsGoneAfterReopen) {
    {
        PreferenceStore store(file);
        store.setInt("a", 1);
        store.setInt("b", 2);
        store.flush();
        store.deleteKey("a");
        EXPECT_FALSE(store.hasKey("a"));
        store.flush();
    }
    PreferenceStore store(file);
    EXPECT_FALSE(store.hasKey("a"));
    EXPECT_EQ(store.getInt("b", 0), 2);
}

TEST_F(PreferenceStoreTest, UnflushedWritesAreCommittedByCloseAndDestructor) {
    {
        PreferenceStore store(file);
        store.setInt("byDestructor", 1);
    }
    {
        PreferenceStore store(file);
        store.setInt("byClose", 2);
        store.close();
        // The game may still write after closing; nothing crashes, nothing reaches the file.
        store.setInt("afterClose", 3);
        EXPECT_EQ(store.getInt("afterClose", 0), 3);
        EXPECT_TRUE(store.flush());
        EXPECT_EQ(store.getInt("afterClose", 0), 3);
        EXPECT_FALSE(store.hasKey("byClose"));  // the store in memory starts empty
    }
    PreferenceStore store(file);
    EXPECT_EQ(store.getInt("byDestructor", 0), 1);
    EXPECT_EQ(store.getInt("byClose", 0), 2);
    EXPECT_FALSE(store.hasKey("afterClose"));
}

TEST_F(PreferenceStoreTest, FlushedWriteSurvivesSigkillRightAfterFlush) {
    int pipeFd[2];
    ASSERT_EQ(::pipe(pipeFd), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeFd[0]);
        PreferenceStore store(file);
        for (std::int32_t i = 1; i <= 20; ++i) {
            store.setInt("counter", i);
            store.setFloat("score", static_cast<float>(i) + 0.5f);
            if (!store.flush()) ::_exit(2);
            char c = static_cast<char>(i);
            if (::write(pipeFd[1], &c, 1) != 1) ::_exit(3);
        }
        store.setInt("unflushed", 1);
        for (;;) ::pause();
    }
    ::close(pipeFd[1]);
    char last = 0;
    ASSERT_EQ(::read(pipeFd[0], &last, 1), 1);
    ::kill(child, SIGKILL);  // the first flush has returned; the rest may be anywhere
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(pipeFd[0]);
    ASSERT_TRUE(WIFSIGNALED(status));

    PreferenceStore store(file);
    std::int32_t counter = store.getInt("counter", 0);
    EXPECT_GE(counter, last);
    EXPECT_EQ(store.getFloat("score", 0.0f), static_cast<float>(counter) + 0.5f);  // one commit, both values
    EXPECT_FALSE(store.hasKey("unflushed"));
}

TEST_F(PreferenceStoreTest, CorruptFileIsMovedAsideAndFreshStoreUsed) {
    fs::create_directories(file.parent_path());
    {
        std::ofstream garbage(file, std::ios::binary);
        for (int i = 0; i < 4096; ++i) garbage.put(static_cast<char>((i * 7919) & 0xff));
    }
    tovrel::log::startCapture();
    {
        PreferenceStore store(file);
        EXPECT_FALSE(store.hasKey("anything"));
        store.setInt("fresh", 1);
        EXPECT_TRUE(store.flush());
    }
    auto lines = tovrel::log::stopCapture();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("moved it to"), std::string::npos) << lines[0];

    std::vector<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(file.parent_path()))
        if (entry.path().filename().string().starts_with("prefs.sqlite.corrupt-")) aside.push_back(entry.path());
    ASSERT_EQ(aside.size(), 1u);
    // prefs.sqlite.corrupt-YYYYMMDD-HHMMSS
    const std::string stamp = aside[0].filename().string().substr(std::string("prefs.sqlite.corrupt-").size());
    ASSERT_EQ(stamp.size(), 15u) << stamp;
    for (std::size_t i = 0; i < stamp.size(); ++i)
        EXPECT_TRUE(i == 8 ? stamp[i] == '-' : std::isdigit(static_cast<unsigned char>(stamp[i]))) << stamp;
    EXPECT_EQ(fs::file_size(aside[0]), 4096u);  // kept as it was, for whoever wants to look
    EXPECT_NE(lines[0].find(aside[0].string()), std::string::npos);
    PreferenceStore reopened(file);
    EXPECT_EQ(reopened.getInt("fresh", 0), 1);
}

TEST_F(PreferenceStoreTest, PlaceThatCannotHoldAFileFallsBackToMemory) {
    fs::create_directories(dir);
    std::ofstream(dir / "plainfile") << "x";
    tovrel::log::startCapture();
    PreferenceStore store(dir / "plainfile" / "prefs.sqlite");
    store.setInt("k", 5);
    EXPECT_TRUE(store.flush());
    EXPECT_EQ(store.getInt("k", 0), 5);
    auto lines = tovrel::log::stopCapture();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(contains(lines, "kept in memory")) << lines[0];
}

TEST_F(PreferenceStoreTest, WriteBlockedByAnotherProcessIsKeptAndRetried) {
    PreferenceStore::Options quick{std::chrono::milliseconds(50)};
    PreferenceStore first(file, quick);
    PreferenceStore second(file, quick);
    first.setInt("fromFirst", 1);
    ASSERT_TRUE(first.flush());

    sqlite3* locker = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &locker), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(locker, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    tovrel::log::startCapture();
    second.setInt("fromSecond", 2);
    EXPECT_FALSE(second.flush());
    EXPECT_EQ(second.pendingWrites(), 1u);
    EXPECT_EQ(second.getInt("fromSecond", 0), 2);       // still readable while kept back
    EXPECT_EQ(second.getInt("fromFirst", 0), 1);        // readers are not blocked by the writer
    auto blocked = tovrel::log::stopCapture();
    ASSERT_EQ(blocked.size(), 1u);
    EXPECT_TRUE(contains(blocked, "keeping them for the next flush")) << blocked[0];

    sqlite3_exec(locker, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(locker);

    tovrel::log::startCapture();
    first.setInt("fromFirst", 10);
    EXPECT_TRUE(first.flush());
    EXPECT_TRUE(second.flush());
    EXPECT_TRUE(contains(tovrel::log::stopCapture(), "saved 1 values that had been kept back"));

    PreferenceStore third(file);
    EXPECT_EQ(third.getInt("fromFirst", 0), 10);
    EXPECT_EQ(third.getInt("fromSecond", 0), 2);
}

// An update that cannot get the lock is kept as the update: run again on what the file holds
// when the lock is had, never as the value it computed from what this store knew then.
TEST_F(PreferenceStoreTest, AnUpdateThatCannotGetTheLockIsRunAgainNeverWrittenAsItsResult) {
    PreferenceStore::Options quick{std::chrono::milliseconds(50)};
    PreferenceStore first(file, quick);
    PreferenceStore second(file, quick);
    first.setInt("n", 5);
    ASSERT_TRUE(first.flush());
    auto increment = [](PreferenceStore& s) { return [&s] { s.setInt("n", s.getInt("n") + 1); }; };

    sqlite3* locker = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &locker), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(locker, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    tovrel::log::startCapture();
    EXPECT_FALSE(second.transact(increment(second), true));
    EXPECT_EQ(second.getInt("n"), 6) << "the game sees its own update meanwhile";
    second.setInt("order", 1);  // made after the kept update, so it must land after it too
    second.transact([&second] { second.setInt("order", second.getInt("order") * 10); }, true);
    second.setInt("after", 1);
    EXPECT_FALSE(second.flush());
    EXPECT_EQ(second.pendingWrites(), 4u);
    EXPECT_TRUE(contains(tovrel::log::stopCapture(), "keeping the update to run again"));
    sqlite3_exec(locker, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(locker);

    ASSERT_TRUE(first.transact(increment(first), true));  // another game's update, committed meanwhile
    ASSERT_TRUE(second.flush());
    EXPECT_EQ(second.pendingWrites(), 0u);
    PreferenceStore third(file);
    EXPECT_EQ(third.getInt("n"), 7) << "both increments, neither written over the other";
    EXPECT_EQ(third.getInt("order"), 10);
    EXPECT_EQ(third.getInt("after"), 1);

    // The last chance is the store's close, which waits a while for the lock.
    ASSERT_EQ(sqlite3_open(file.c_str(), &locker), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(locker, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        PreferenceStore last(file, quick);
        EXPECT_FALSE(last.transact(increment(last), true));
        std::thread release([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            sqlite3_exec(locker, "ROLLBACK", nullptr, nullptr, nullptr);
        });
        last.close();
        release.join();
    }
    sqlite3_close(locker);
    EXPECT_EQ(third.getInt("n"), 8);
}

TEST_F(PreferenceStoreTest, GlobalIsInMemoryUntilOpenedAndScopedSwapRestores) {
    PreferenceStore& before = PreferenceStore::global();
    before.setInt("outer", 1);
    {
        PreferenceStore::ScopedGlobal scope(file);
        EXPECT_NE(&PreferenceStore::global(), &before);
        EXPECT_FALSE(PreferenceStore::global().hasKey("outer"));
        PreferenceStore::global().setInt("inner", 2);
    }
    EXPECT_EQ(&PreferenceStore::global(), &before);
    EXPECT_EQ(PreferenceStore::global().getInt("outer", 0), 1);
    PreferenceStore reopened(file);
    EXPECT_EQ(reopened.getInt("inner", 0), 2);  // the scoped store committed when it went
}

// One query for a range of keys, merged with what is still buffered: a buffered value wins over
// the file's, a buffered deletion hides it, keys come in order and the range's end is left out.
TEST_F(PreferenceStoreTest, RangeOfKeysSeesTheFileAndTheBufferInKeyOrder) {
    {
        PreferenceStore s(file);
        s.setFloat("a", 0.5f);  // before the range
        s.setFloat("k1", 1.0f);
        s.setInt("k2", 2);
        s.setFloat("k3", 3.0f);
        s.setFloat("k5", 5.0f);
        s.setFloat("l", 9.0f);  // the range's end
        ASSERT_TRUE(s.flush());
    }
    PreferenceStore s(file);
    s.setFloat("k3", 30.0f);
    s.deleteKey("k5");
    s.setFloat("k4", 4.0f);
    s.setFloat("k0", 0.0f);
    std::vector<std::pair<std::string, std::optional<float>>> seen;
    s.forEachFloat("k", "l", [&](std::string_view key, std::optional<float> v) { seen.emplace_back(key, v); });
    const std::vector<std::pair<std::string, std::optional<float>>> expected = {
        {"k0", 0.0f}, {"k1", 1.0f}, {"k2", std::nullopt}, {"k3", 30.0f}, {"k4", 4.0f}};
    EXPECT_EQ(seen, expected);

    seen.clear();
    ASSERT_TRUE(s.flush());
    s.forEachFloat("k", "l", [&](std::string_view key, std::optional<float> v) { seen.emplace_back(key, v); });
    EXPECT_EQ(seen, expected);
    seen.clear();
    s.forEachFloat("l", "k", [&](std::string_view key, std::optional<float> v) { seen.emplace_back(key, v); });
    EXPECT_TRUE(seen.empty());
}

}  // namespace

namespace {

// Hundreds of writes in one flush go in batches of rows per statement: every row must land with
// its own key, kind and value, deletions among them included, whatever the batch boundaries.
TEST_F(PreferenceStoreTest, AFlushOfHundredsOfMixedWritesStoresEachAsWritten) {
    auto key = [](int i) { return "k" + std::to_string(i); };
    {
        PreferenceStore store(file);
        for (int i = 0; i < 300; ++i) store.setFloat(key(i), -1.0f);
        ASSERT_TRUE(store.flush());
        for (int i = 0; i < 300; ++i) {
            if (i % 7 == 3) store.deleteKey(key(i));
            else if (i % 2 == 0) store.setInt(key(i), i);
            else store.setFloat(key(i), 0.5f * static_cast<float>(i));
        }
        for (int i = 300; i < 430; ++i) store.setInt(key(i), -i);  // new keys after the old ones
        ASSERT_TRUE(store.flush());
    }
    PreferenceStore reopened(file);
    for (int i = 0; i < 430; ++i) {
        SCOPED_TRACE(key(i));
        if (i >= 300) EXPECT_EQ(reopened.getInt(key(i), 1), -i);
        else if (i % 7 == 3) EXPECT_FALSE(reopened.hasKey(key(i)));
        else if (i % 2 == 0) EXPECT_EQ(reopened.getInt(key(i), -1), i);
        else EXPECT_EQ(reopened.getFloat(key(i), -1.0f), 0.5f * static_cast<float>(i));
    }
}

// A job handed to the background: a store in memory runs it at once against itself; on disk it
// runs against a second connection, its keys are read after it, and a write made after it lands
// after it.
TEST_F(PreferenceStoreTest, ABackgroundJobIsSeenByTheNextReadOfItsKeysAndOrderedBeforeLaterWrites) {
    PreferenceStore memory;
    const PreferenceStore* ranOn = nullptr;
    memory.inBackground("j", "k", [&](PreferenceStore& s) {
        ranOn = &s;
        s.setInt("j1", 1);
    });
    EXPECT_EQ(ranOn, &memory);
    EXPECT_EQ(memory.getInt("j1"), 1);

    PreferenceStore store(file);
    store.setInt("before", 1);  // buffered, so it commits ahead of the job
    store.inBackground("j", "k", [](PreferenceStore& s) {
        s.transact(
            [&] {
                if (s.getInt("before") != 1) return;
                for (int i = 0; i < 3000; ++i) s.setInt("j" + std::to_string(i), i);
            },
            false);
    });
    EXPECT_EQ(store.getInt("j2999", -1), 2999);
    store.inBackground("j", "k", [](PreferenceStore& s) { s.transact([&] { s.setInt("j7", 70); }, false); });
    store.setInt("j7", -7);
    ASSERT_TRUE(store.flush());
    store.close();
    PreferenceStore reopened(file);
    EXPECT_EQ(reopened.getInt("j7"), -7);
    EXPECT_EQ(reopened.getInt("j1234"), 1234);
}

}  // namespace

namespace {

// The journal is copied back into the file by a second connection, not inside the commits here:
// over many commits it stays as short as the threshold asks, as it would with SQLite's own.
TEST_F(PreferenceStoreTest, TheJournalStaysShortOverManyCommits) {
    PreferenceStore::Options options;
    options.journalPagesBeforeCheckpoint = 4;
    PreferenceStore store(file, options);
    for (int round = 0; round < 80; ++round) {
        for (int i = 0; i < 40; ++i) store.setInt("key" + std::to_string(i), round * 100 + i);
        ASSERT_TRUE(store.flush());
    }
    store.waitForBackground();
    fs::path journal = file;
    journal += "-wal";
    const auto pages = fs::file_size(journal) / 4096;
    EXPECT_LT(pages, 16u) << "the journal grew with every commit";
    EXPECT_EQ(store.getInt("key39"), 7939);
}

// A closed store leaves its journal for the next start to read, so only a short one: a long one
// is copied back at the close, even when the close's own commit is what made it long.
TEST_F(PreferenceStoreTest, ClosingLeavesAShortJournalAndEverythingReadable) {
    fs::path journal = file;
    journal += "-wal";
    for (const int keys : {3, 3000}) {
        SCOPED_TRACE(keys);
        {
            PreferenceStore::Options options;
            options.journalPagesBeforeCheckpoint = 4;
            PreferenceStore store(file, options);
            for (int i = 0; i < keys; ++i) store.setInt("key" + std::to_string(i), i + keys);
        }
        EXPECT_LT(fs::file_size(journal) / 4096, 64u);
        PreferenceStore reopened(file);
        EXPECT_EQ(reopened.getInt("key0"), keys);
        EXPECT_EQ(reopened.getInt("key" + std::to_string(keys - 1)), 2 * keys - 1);
    }
}

}  // namespace

namespace {


std::vector<fs::path> besides(const fs::path& file, const std::string& part) {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(file.parent_path()))
        if (e.path().filename().string().find(part) != std::string::npos) found.push_back(e.path());
    return found;
}

}  // namespace

// A journal beside the store that another database wrote is never replayed into it: it is moved
// aside with one line and the player's progress kept. The store's own journal, left by a game
// killed at any write or sync, is replayed as always, losing nothing that was saved.
TEST_F(PreferenceStoreTest, AJournalOfAnotherDatabaseIsMovedAsideAndTheStoresOwnReplayed) {
    const fs::path journal = fs::path(file.string() + "-wal");
    const fs::path other = dir / "other" / "prefs.sqlite";
    auto copyJournalOf = [&](const fs::path& from) { fs::copy_file(from.string() + "-wal", journal); };
    struct Stranger {
        const char* what;
        std::function<void()> make;  // leaves its journal beside the store
    };
    const std::vector<Stranger> strangers = {
        {"another store of this game",
         [&] {
             PreferenceStore another(other);
             another.setFloat("level3time", 7.0f);
             another.setInt("level3completed", 1);
             ASSERT_TRUE(another.flush());
             another.close();
             copyJournalOf(other);
         }},
        {"another SQLite file with a prefs table",
         [&] {
             sqlite3* db = nullptr;
             ASSERT_EQ(sqlite3_open(other.c_str(), &db), SQLITE_OK);
             for (const char* sql : {"PRAGMA journal_mode=WAL",
                                     "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID",
                                     "INSERT INTO prefs VALUES('level3time', 7.0), ('level9completed', 1)"})
                 ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
             copyJournalOf(other);  // while it is open, as its journal then is
             sqlite3_close(db);
         }},
    };
    for (const Stranger& stranger : strangers) {
        SCOPED_TRACE(stranger.what);
        fs::remove_all(dir);
        {
            PreferenceStore store(file);
            store.setFloat("level3time", 42.0f);
            ASSERT_TRUE(store.flush());
        }
        // The store's own journal into the file, so the stranger stands where it was.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        ASSERT_FALSE(fs::exists(journal));
        fs::create_directories(other.parent_path());
        stranger.make();
        tovrel::log::startCapture();
        {
            PreferenceStore store(file);
            EXPECT_FLOAT_EQ(store.getFloat("level3time"), 42.0f);
            EXPECT_FALSE(store.hasKey("level9completed"));
            store.setInt("after", 1);
            EXPECT_TRUE(store.flush());
        }
        const auto lines = tovrel::log::stopCapture();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("written for another database"), std::string::npos) << lines[0];
        const auto aside = besides(file, "-wal.foreign-");
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_NE(lines[0].find(aside[0].string()), std::string::npos) << lines[0];
        PreferenceStore reopened(file);
        EXPECT_FLOAT_EQ(reopened.getFloat("level3time"), 42.0f);
        EXPECT_EQ(reopened.getInt("after"), 1);
    }

    // This store's own journal, the game killed before each write and each sync in turn.
    fs::remove_all(dir);
    {
        PreferenceStore store(file);
        store.setFloat("level3time", 42.0f);
        ASSERT_TRUE(store.flush());
    }
    int kills = 0;
    for (int killAt = 1;; ++killAt) {
        int acks[2];
        ASSERT_EQ(::pipe(acks), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(acks[0]);
            KillingFiles::install(killAt);
            PreferenceStore store(file);
            for (char round = 1; round <= 4; ++round) {
                store.transact([&store] { store.setInt("count", store.getInt("count") + 1); }, true);
                if (store.pendingWrites() == 0 && ::write(acks[1], &round, 1) != 1) ::_exit(3);
            }
            store.close();
            ::_exit(0);
        }
        ::close(acks[1]);
        char acked = 0, byte = 0;
        while (::read(acks[0], &byte, 1) == 1) acked = byte;
        ::close(acks[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        tovrel::log::startCapture();
        PreferenceStore store(file);
        const auto lines = tovrel::log::stopCapture();
        EXPECT_TRUE(lines.empty()) << "kill " << killAt << ": " << lines[0];
        EXPECT_GE(store.getInt("count"), acked) << "kill " << killAt;
        EXPECT_FLOAT_EQ(store.getFloat("level3time"), 42.0f) << "kill " << killAt;
        store.close();
        if (WIFEXITED(status)) break;
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        ++kills;
        ASSERT_LT(kills, 500);
    }
    EXPECT_GT(kills, 4);
    EXPECT_TRUE(besides(file, ".foreign-").empty());
    EXPECT_TRUE(besides(file, ".corrupt-").empty());
    RecordProperty("kills", kills);
}
