/*
 * Checks how progress, settings and recordings travel through Saver into an SQLite-backed
 * preference store and back. The fixture makes a store in a temporary folder the global one, the
 * tests call Saver, and a second connection to the same file tells what has been committed from
 * what is only buffered. Levels from 0 up keep their lowest time, negative levels are free play
 * and keep their highest score, and many expected values follow from that split. Tables whose
 * cases write progress start each case on an empty store, so that no best or count leaks into the
 * next.
 */
#include "game/persistence/Saver.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "TempDir.h"
#include "engine/services/Log.h"
#include "engine/store/PreferenceStore.h"
#include "game/persistence/ContentVersions.h"

using tovrel::PreferenceStore;
namespace fs = std::filesystem;

namespace {

// Gives each test its own store file, opened in SetUp and closed in TearDown. Log output to stderr
// is off in between, but tests can still capture the lines and count them.
class SaverTest : public ::testing::Test {
protected:
    void SetUp() override {
        tovrel::log::setStderr(false);
        scope.emplace(dir / "prefs.sqlite");
    }
    void TearDown() override {
        // The store is closed while stderr logging is still off, so anything it logs on the way
        // out stays quiet.
        scope.reset();
        tovrel::log::setStderr(true);
    }
    // Asks for the global store on each call. Several tests replace the scope or lay another over
    // it, and a reference kept from before would still mean the old store.
    PreferenceStore& prefs() { return PreferenceStore::global(); }
    // What a later run of the game would read: a second connection to the same file.
    PreferenceStore onDisk() { return PreferenceStore(dir / "prefs.sqlite"); }
    // Counts whole lines only: the text must match completely after the level prefix, so a line
    // with anything added is not counted.
    static long countLines(const std::vector<std::string>& lines, const std::string& text) {
        return std::count(lines.begin(), lines.end(), "info: " + text);
    }

    // Must stay above dir, which refers to the path inside it, since members are set up in the
    // order they are declared. It also outlives the scope below, so the folder is still there when
    // the store closes.
    TestTempDir folder{"saver"};
    const fs::path& dir = folder.path();
    std::optional<PreferenceStore::ScopedGlobal> scope;
    // The keys below are those of a level's first layout; a rebuilt level's are tested on their own.
    std::vector<std::unique_ptr<ContentVersions::Scoped>> firstLayouts = [] {
        // Each guard pins one level's layout version for as long as it lives, so the vector holds
        // them until the test ends. They are held by pointer so that growing the vector never
        // moves a guard. Levels 0 to 29 are pinned to 1, which gives plain keys such as
        // level7time.
        std::vector<std::unique_ptr<ContentVersions::Scoped>> v;
        for (std::int32_t level = 0; level < 30; ++level) v.push_back(std::make_unique<ContentVersions::Scoped>(level, 1));
        return v;
    }();
};

TEST_F(SaverTest, SettingsReadDefaultsAndEveryWriteIsOnDiskAtOnce) {
    // Booleans, counts and volumes are all turned into float so that one table can hold them: true
    // becomes 1, and a count of 3 becomes 3.
    struct Case {
        const char* key;
        std::function<float()> read;
        std::function<void()> write;
        float defaultValue, written;
    };
    const std::vector<Case> cases = {
        {"firsttimeplaying", [] { return float(Saver::getFirstTime()); }, [] { Saver::saveFirstTime(false); }, 1, 0},
        {"vibrationsenabled", [] { return float(Saver::readVibrationsEnabled()); },
         [] { Saver::saveVibrationsEnabled(false); }, 1, 0},
        {"menuopencount", [] { return float(Saver::getMenuOpenCount()); }, [] { Saver::saveMenuOpenCount(3); }, 0, 3},
        {"ratedialogshown", [] { return float(Saver::rateGameDialogShown()); },
         [] { Saver::saveRateGameDialogShown(true); }, 0, 1},
        {"SFXvolume", [] { return Saver::readSFXVolume(); }, [] { Saver::saveSFXVolume(0.4f); }, 1, 0.4f},
        {"musicvolume", [] { return Saver::readMusicVolume(); }, [] { Saver::saveMusicVolume(0.0f); }, 1, 0},
        {"failedattemptsforlevel-5", [] { return float(Saver::getNumberOfFailedAttemptsForLevel(-5)); },
         [] { Saver::saveNumberOfFailedAttemptsForLevel(-5, 2); }, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // The default has to be read before the write, while the key is still absent from the
        // fresh store.
        EXPECT_EQ(c.read(), c.defaultValue);
        c.write();
        // Nothing pending means the setter flushed by itself. The second connection on the next
        // line then confirms that the key is in the file.
        EXPECT_EQ(prefs().pendingWrites(), 0u);
        EXPECT_TRUE(onDisk().hasKey(c.key));
        EXPECT_EQ(c.read(), c.written);
    }
    // The fallback of -1 tells a stored 0 from a key that is not there.
    EXPECT_EQ(onDisk().getInt("firsttimeplaying", -1), 0);  // booleans are stored as 1 and 0
    EXPECT_EQ(onDisk().getInt("ratedialogshown", -1), 1);
}

TEST_F(SaverTest, StoredBooleanIsTrueOnlyForOne) {
    // A plain conversion from int would turn 2 and -1 into true. Vibrations are the sharpest
    // check, as an absent key reads as true there and a stray value must not fall back to that
    // default.
    for (std::int32_t stored : {0, 2, -1}) {
        SCOPED_TRACE(stored);
        prefs().setInt("vibrationsenabled", stored);
        prefs().setInt("ratedialogshown", stored);
        prefs().setInt(Saver::completedKey(7), stored);
        EXPECT_FALSE(Saver::readVibrationsEnabled());
        EXPECT_FALSE(Saver::rateGameDialogShown());
        EXPECT_FALSE(Saver::levelIsCompleted(7));
    }
    prefs().setInt(Saver::completedKey(7), 1);
    EXPECT_TRUE(Saver::levelIsCompleted(7));
}

TEST_F(SaverTest, SaveLevelStatsKeepsTheRightBestAndCompletion) {
    struct Expect {
        bool hasTime;
        float time;
        // Three outcomes are kept apart: 1 after a completed run, 0 after free play, and no key at
        // all when a numbered level has only been failed.
        std::optional<std::int32_t> completed;  // absent key when empty
    };
    struct Case {
        const char* name;
        std::int32_t level;
        std::vector<LevelStats> runs;
        Expect after;
    };
    // In the third case 83.5 is stored first, 90 is slower and ignored, and 80 is below 83.5 and
    // replaces it. A first free play score of 0 must create its key although an absent best also
    // reads as 0, which is why hasTime is checked apart from the value.
    const std::vector<Case> cases = {
        {"first completion", 4, {{4, true, 83.5f}}, {true, 83.5f, 1}},
        {"slower completion keeps both", 4, {{4, true, 83.5f}, {4, true, 90.0f}}, {true, 83.5f, 1}},
        {"faster completion writes the time", 4, {{4, true, 83.5f}, {4, true, 90.0f}, {4, true, 80.0f}},
         {true, 80.0f, 1}},
        {"failed numbered run writes nothing", 4, {{4, false, 12.0f}}, {false, 0.0f, std::nullopt}},
        {"failed run after completion changes nothing", 0, {{0, true, 30.0f}, {0, false, 5.0f}}, {true, 30.0f, 1}},
        {"free play keeps the higher score", -2, {{-2, false, 100.0f}, {-2, false, 120.0f}}, {true, 120.0f, 0}},
        {"free play lower score keeps the best", -2, {{-2, false, 120.0f}, {-2, false, 90.0f}}, {true, 120.0f, 0}},
        {"free play stores a first score of 0", -1, {{-1, false, 0.0f}}, {true, 0.0f, 0}},
        {"equal time is no improvement", 3, {{3, true, 50.0f}, {3, true, 50.0f}}, {true, 50.0f, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The store is closed before its files are deleted and a new one is opened only
        // afterwards; an open connection would go on using the deleted database.
        scope.reset();
        fs::remove_all(dir);
        scope.emplace(dir / "prefs.sqlite");
        // The order of the runs matters, because each one is judged against the best that the runs
        // before it left in the store.
        for (const auto& run : c.runs) Saver::SaveLevelStats(run, Recording{});
        EXPECT_EQ(prefs().pendingWrites(), 0u);
        PreferenceStore disk = onDisk();
        const std::string level = std::to_string(c.level);
        // The key names are spelled out here and not taken from Saver, so that renaming a key,
        // which would cut players off from their stored progress, makes the test fail.
        EXPECT_EQ(disk.hasKey("level" + level + "time"), c.after.hasTime);
        EXPECT_EQ(disk.getFloat("level" + level + "time", 0.0f), c.after.time);
        EXPECT_EQ(disk.hasKey("level" + level + "completed"), c.after.completed.has_value());
        if (c.after.completed) {
            EXPECT_EQ(disk.getInt("level" + level + "completed", -1), *c.after.completed);
        }
        EXPECT_EQ(Saver::hasBestTimeForLevel(c.level), c.after.hasTime);
        EXPECT_EQ(Saver::getBestTimeForLevel(c.level), c.after.time);
    }
}

// A level rebuilt to a new layout keeps its completion, but the best time and recording of the old
// layout are neither shown nor beaten against: they stay in the store under their own keys.
TEST_F(SaverTest, ARebuiltLevelKeepsItsCompletionAndStartsItsBestAfresh) {
    const Recording old{{0, 1, 1}, {0.1f, 2, 1}, {0.2f, 3, 1}, {0.3f, 4, 1}};
    Saver::SaveLevelStats({7, true, 20.0f}, old);
    Saver::saveHighScoreRecording(old, 7);
    ASSERT_EQ(Saver::getBestTimeForLevel(7), 20.0f);
    {
        // Lies over the fixture's guard for level 7 and raises its layout to 2 for this block
        // only. When the block ends, version 1 applies again and the old entries can be read.
        ContentVersions::Scoped rebuilt(7, 2);
        EXPECT_TRUE(Saver::levelIsCompleted(7));
        EXPECT_FALSE(Saver::hasBestTimeForLevel(7));
        EXPECT_FALSE(Saver::readHighScoreRecording(7));
        EXPECT_EQ(Saver::getMaxCompletedLevel(), -1);  // level 0 is not completed; 7 alone changes nothing
        // A slower run on the new layout is its first best, not a loss against the old one.
        const Recording now{{0, 5, 1}, {0.1f, 6, 1}, {0.2f, 7, 1}, {0.3f, 8, 1}, {0.4f, 9, 1}};
        // 25 is slower than the old 20 and would be refused if the two layouts shared a best. The
        // five frames, against four in the old recording, show later which one was read.
        Saver::SaveLevelStats({7, true, 25.0f}, now);
        Saver::saveHighScoreRecording(now, 7);
        EXPECT_EQ(Saver::getBestTimeForLevel(7), 25.0f);
        ASSERT_TRUE(Saver::readHighScoreRecording(7));
        EXPECT_EQ(Saver::readHighScoreRecording(7)->size(), 5u);
        EXPECT_EQ(Saver::bestTimeKey(7), "level7v2time");
    }
    // The old layout's entries were never touched.
    PreferenceStore disk = onDisk();
    EXPECT_EQ(disk.getFloat("level7time", 0.0f), 20.0f);
    EXPECT_EQ(disk.getFloat("level7v2time", 0.0f), 25.0f);
    // Version 1 is in force again here, so the same call that gave five frames inside the block
    // gives the old four.
    ASSERT_TRUE(Saver::readHighScoreRecording(7));
    EXPECT_EQ(Saver::readHighScoreRecording(7)->size(), 4u);
    EXPECT_EQ(Saver::readHighScoreRecording(7)->back().x, 4.0f);
    // Free play is never versioned.
    EXPECT_EQ(Saver::bestTimeKey(-2), "level-2time");
}

TEST_F(SaverTest, CompletionOverAStrayValueIsWrittenAndThenKept) {
    // Anything but 1 counts as not completed, so this 2 must not keep the save from writing a
    // proper 1.
    prefs().setInt(Saver::completedKey(5), 2);
    Saver::SaveLevelStats({5, true, 40.0f});
    EXPECT_EQ(onDisk().getInt(Saver::completedKey(5), -1), 1);
    // A free-play style run of the same key after completion must not undo it.
    prefs().setInt(Saver::completedKey(-3), 1);
    Saver::SaveLevelStats({-3, false, 10.0f});
    EXPECT_TRUE(Saver::levelIsCompleted(-3));
}

TEST_F(SaverTest, BestScoreCanBeImprovedByDirection) {
    prefs().setFloat(Saver::bestTimeKey(2), 60.0f);
    prefs().setFloat(Saver::bestTimeKey(-4), 60.0f);
    struct Case {
        LevelStats run;
        bool improves;
    };
    // Level 2 needs a lower number than 60, so 59.9 improves it; level -4 needs a higher one, so
    // 60.5 does. An equal score improves neither. Nothing is stored for level 9, so its run is
    // compared with 0, and only a negative time could be lower.
    for (const auto& c : std::vector<Case>{{{2, true, 59.9f}, true},
                                            {{2, true, 60.0f}, false},
                                            {{2, true, 61.0f}, false},
                                            {{-4, false, 60.5f}, true},
                                            {{-4, false, 60.0f}, false},
                                            {{-4, false, 10.0f}, false},
                                            {{9, true, -1.0f}, true}}) {  // absent best reads 0
        SCOPED_TRACE(std::to_string(c.run.level) + " " + std::to_string(c.run.score));
        EXPECT_EQ(Saver::bestScoreCanBeImproved(c.run), c.improves);
    }
}

TEST_F(SaverTest, MaxCompletedLevelCountsFromZeroUpToTheFirstGap) {
    struct Case {
        std::vector<std::int32_t> completed;
        std::int32_t expected;
    };
    // With 0, 1 and 3 completed, the count stops at the missing 2 and gives 1. With 1, 2 and 3
    // completed, level 0 is already the gap and the result is -1.
    for (const auto& c : std::vector<Case>{{{}, -1}, {{0}, 0}, {{0, 1, 3}, 1}, {{1, 2, 3}, -1}, {{0, 1, 2, 3, 4}, 4}}) {
        scope.reset();
        fs::remove_all(dir);
        scope.emplace(dir / "prefs.sqlite");
        // These writes are not flushed, so Saver has to see buffered values as well as those on
        // disk.
        for (auto level : c.completed) prefs().setInt(Saver::completedKey(level), 1);
        EXPECT_EQ(Saver::getMaxCompletedLevel(), c.expected) << ::testing::PrintToString(c.completed);
    }
    // Builds on the last case of the table, which leaves levels 0 to 4 completed. The 2 at level 5
    // ends the count at 4, although level 6 is completed.
    prefs().setInt(Saver::completedKey(5), 2);  // anything but 1 is a gap
    prefs().setInt(Saver::completedKey(6), 1);
    EXPECT_EQ(Saver::getMaxCompletedLevel(), 4);
}

// Makes frames that reveal both their place and their recording: x climbs from the offset and y
// falls from it. With an offset of 200, frame 4 is time 0.4, x 204 and y 196.
Recording makeRecording(std::size_t frames, float offset) {
    Recording r;
    for (std::size_t i = 0; i < frames; ++i)
        r.push_back({0.1f * static_cast<float>(i), offset + static_cast<float>(i), offset - static_cast<float>(i)});
    return r;
}

void expectSameFrames(const Recording& actual, const Recording& expected) {
    // A fatal check, because the loop indexes both recordings by the length of the first. It
    // leaves only this helper, so the calling test runs on after a mismatch.
    ASSERT_EQ(actual.size(), expected.size());
    // Values are compared without tolerance: a float has to come back from the store exactly as it
    // was written.
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].timeStamp, expected[i].timeStamp) << i;
        EXPECT_EQ(actual[i].x, expected[i].x) << i;
        EXPECT_EQ(actual[i].y, expected[i].y) << i;
    }
}

TEST_F(SaverTest, RecordingOfThreeFramesIsNotStoredFourAreStoredInTwelveKeys) {
    tovrel::log::startCapture();
    Saver::saveHighScoreRecording(makeRecording(3, 0), 1);
    // An empty optional is accepted and writes nothing, just like the recording that is too short.
    // The empty log shows that neither call got as far as saving a frame.
    Saver::saveHighScoreRecording(std::optional<Recording>{}, 1);
    EXPECT_TRUE(tovrel::log::stopCapture().empty());
    EXPECT_FALSE(onDisk().hasKey("level1timestamp-highscorerecording0"));
    EXPECT_FALSE(Saver::readHighScoreRecording(1).has_value());

    const Recording four = {{0.0f, 1.0f, 2.0f}, {0.1f, 3.0f, 4.0f}, {0.2f, 5.0f, 6.0f}, {0.3f, 7.0f, 8.0f}};
    tovrel::log::startCapture();
    Saver::saveHighScoreRecording(four, -5);
    // One line is logged per frame, not per key, so the twelve keys give four lines.
    EXPECT_EQ(countLines(tovrel::log::stopCapture(), "saving stuff"), 4);
    EXPECT_EQ(prefs().pendingWrites(), 0u);
    PreferenceStore disk = onDisk();
    for (int i = 0; i < 4; ++i) {
        const std::string n = std::to_string(i);
        // The fallback of -1 equals none of the stored values, so a missing key cannot pass for a
        // frame.
        EXPECT_EQ(disk.getFloat("level-5timestamp-highscorerecording" + n, -1.0f), four[i].timeStamp);
        EXPECT_EQ(disk.getFloat("level-5x-highscorerecording" + n, -1.0f), four[i].x);
        EXPECT_EQ(disk.getFloat("level-5y-highscorerecording" + n, -1.0f), four[i].y);
    }
    EXPECT_FALSE(disk.hasKey("level-5timestamp-highscorerecording4"));

    tovrel::log::startCapture();
    auto read = Saver::readHighScoreRecording(-5);
    EXPECT_EQ(countLines(tovrel::log::stopCapture(), "frame read"), 4);
    ASSERT_TRUE(read.has_value());
    expectSameFrames(*read, four);
}

TEST_F(SaverTest, ReadingStopsAtTheFirstMissingTimeStamp) {
    // Index 2 is left out on purpose. Reading takes frames 0 and 1 and stops there, so frame 3 is
    // not returned although its time stamp is in the store.
    for (int i : {0, 1, 3}) {
        prefs().setFloat(Saver::recordingKey(2, "timestamp", i), 0.5f * i);
        prefs().setFloat(Saver::recordingKey(2, "x", i), 10.0f + i);
    }
    prefs().flush();
    auto read = Saver::readHighScoreRecording(2);
    ASSERT_TRUE(read.has_value());
    // Frame 1 carries no y key: it reads as 0.
    expectSameFrames(*read, {{0.0f, 10.0f, 0.0f}, {0.5f, 11.0f, 0.0f}});
}

TEST_F(SaverTest, ShorterRecordingOverALongerOneReadsBackAtItsOwnLength) {
    Saver::saveHighScoreRecording(makeRecording(10, 100.0f), 3);
    Saver::saveHighScoreRecording(makeRecording(5, 200.0f), 3);
    auto shorter = Saver::readHighScoreRecording(3);
    ASSERT_TRUE(shorter.has_value());
    expectSameFrames(*shorter, makeRecording(5, 200.0f));
    PreferenceStore disk = onDisk();
    // The old frames 5 to 9 must be deleted, not just left behind: reading ends only at a missing
    // time stamp and would otherwise run on from the new frame 4 into the first recording.
    for (int i = 5; i < 10; ++i)
        for (const char* field : {"timestamp", "x", "y"})
            EXPECT_FALSE(disk.hasKey(Saver::recordingKey(3, field, i))) << field << i;

    // Growing again brings back nothing of the first recording.
    Saver::saveHighScoreRecording(makeRecording(7, 300.0f), 3);
    auto grown = Saver::readHighScoreRecording(3);
    ASSERT_TRUE(grown.has_value());
    expectSameFrames(*grown, makeRecording(7, 300.0f));
    // Other levels are untouched.
    Saver::saveHighScoreRecording(makeRecording(6, 400.0f), 4);
    // Level 3 shrinks from seven frames to four, which deletes keys. This is done after level 4
    // has been stored, so a deletion reaching too far would damage the recording checked next.
    Saver::saveHighScoreRecording(makeRecording(4, 500.0f), 3);
    expectSameFrames(*Saver::readHighScoreRecording(4), makeRecording(6, 400.0f));
}

// The ghost's read takes one range of keys: only the level's own, only the names the game
// writes, buffered writes included, and never more than the longest recording kept.
TEST_F(SaverTest, ARecordingReadsOnlyItsOwnKeysAndAtMostTheLongestKept) {
    Saver::saveHighScoreRecording(makeRecording(6, 100.0f), 5);
    // As text, level50 and level55 begin with level5, so matching by that prefix alone would mix
    // in their frames. Offsets around 1000 keep foreign frames easy to tell from the level's own,
    // which start at 100.
    for (int level : {50, 55, -5, 4, 6}) Saver::saveHighScoreRecording(makeRecording(9, 1000.0f + level), level);
    // Keys next to the level's own that no build writes, and its other progress keys.
    for (const char* stray : {"level5timestamp-highscorerecording06", "level5timestamp-highscorerecording+6",
                              "level5timestamp-highscorerecording6x", "level5timestamp-highscorerecording",
                              "level5u-highscorerecording6", "level5time", "level5x-highscorerecording7"})
        prefs().setFloat(stray, 77.0f);
    prefs().setInt(Saver::recordingKey(5, "y", 2), 3);  // another kind reads as 0
    prefs().flush();
    // Still six frames: the strays must not add a seventh. A lenient number reader would take 06,
    // +6 or 6x for index 6, and the x key for frame 7 has no time stamp to go with it.
    Recording expected = makeRecording(6, 100.0f);
    expected[2].y = 0.0f;
    auto read = Saver::readHighScoreRecording(5);
    ASSERT_TRUE(read.has_value());
    expectSameFrames(*read, expected);

    // Unflushed writes count, a buffered deletion ends the recording there.
    prefs().setFloat(Saver::recordingKey(5, "x", 1), -1.0f);
    // Nothing is flushed before the next read, so both changes exist only in the buffer. Without
    // its time stamp frame 4 ends the recording, which leaves frames 0 to 3 although frame 5 is
    // still stored.
    prefs().deleteKey(Saver::recordingKey(5, "timestamp", 4));
    read = Saver::readHighScoreRecording(5);
    ASSERT_TRUE(read.has_value());
    expected[1].x = -1.0f;
    expected.resize(4);
    expectSameFrames(*read, expected);

    // A store that claims a longer run than the game keeps gives the first five minutes.
    const Recording huge = makeRecording(MAX_RECORDING_FRAMES + 5, 0.0f);
    Saver::saveHighScoreRecording(huge, 7);
    read = Saver::readHighScoreRecording(7);
    ASSERT_TRUE(read.has_value());
    expectSameFrames(*read, Recording(huge.begin(), huge.begin() + MAX_RECORDING_FRAMES));
}

// The failed attempts, the best and the completion of one run are committed together: a store
// held by another game past the busy timeout gets none of them, and the next flush all of them.
TEST_F(SaverTest, ARunsProgressIsCommittedAllOrNothing) {
    scope.reset();
    // A busy timeout of 20 ms makes the blocked save give up quickly, so the test does not have to
    // sit through a longer wait.
    scope.emplace(dir / "prefs.sqlite", PreferenceStore::Options{std::chrono::milliseconds(20)});
    Saver::saveNumberOfFailedAttemptsForLevel(6, 4);
    sqlite3* locker = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "prefs.sqlite").c_str(), &locker), SQLITE_OK);
    // BEGIN IMMEDIATE takes SQLite's write lock at once, without writing anything. Other
    // connections can still read, which is what the checks on disk below depend on.
    ASSERT_EQ(sqlite3_exec(locker, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    Saver::saveRunProgress({6, true, 41.5f});
    {
        PreferenceStore disk = onDisk();
        // Still the old 4: clearing the failed attempts belongs to the same commit as the best and
        // the completion, so it is held back together with them.
        EXPECT_EQ(disk.getInt(Saver::failedAttemptsKey(6), -1), 4);
        EXPECT_FALSE(disk.hasKey(Saver::bestTimeKey(6)));
        EXPECT_FALSE(disk.hasKey(Saver::completedKey(6)));
    }
    // This game goes on from what it knows.
    EXPECT_EQ(Saver::getNumberOfFailedAttemptsForLevel(6), 0);
    EXPECT_FLOAT_EQ(Saver::getBestTimeForLevel(6), 41.5f);
    // The lock has to go before the flush, which would otherwise run into the same timeout and
    // fail again.
    sqlite3_exec(locker, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(locker);
    // The save that could not be committed stayed buffered, so this one flush brings the cleared
    // count, the time and the completion to disk without saving the run again.
    ASSERT_TRUE(prefs().flush());
    PreferenceStore disk = onDisk();
    EXPECT_EQ(disk.getInt(Saver::failedAttemptsKey(6), -1), 0);
    EXPECT_FLOAT_EQ(disk.getFloat(Saver::bestTimeKey(6), 0.0f), 41.5f);
    EXPECT_EQ(disk.getInt(Saver::completedKey(6), 0), 1);
}

TEST_F(SaverTest, RunProgressCountsFailuresAndKeepsTheBest) {
    struct Case {
        const char* what;
        LevelStats run;
        std::int32_t failedAfter;
        float bestAfter;  // 0 for none
        bool completedAfter;
    };
    // Each case starts with two failed attempts, and numbered levels also with a best of 20. A
    // failure makes the count 3 and leaves 20 alone, while a completion in 12 clears the count and
    // replaces the best. Free play leaves the count at 2.
    const std::vector<Case> cases = {
        {"a failed numbered run counts one more", {3, false, 9.0f}, 3, 20.0f, true},
        {"a completed run clears the count and keeps the better time", {3, true, 25.0f}, 0, 20.0f, true},
        {"a faster completion stores its time", {3, true, 12.0f}, 0, 12.0f, true},
        {"free play stores a higher score and counts no failure", {-2, false, 30.0f}, 2, 30.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scope.reset();
        fs::remove_all(dir);
        scope.emplace(dir / "prefs.sqlite");
        Saver::saveNumberOfFailedAttemptsForLevel(c.run.level, 2);
        // Gives numbered levels a best and a completion to defend. It must leave the failed
        // attempts alone: the first case expects 3, which is the 2 saved above plus the one
        // failure.
        if (c.run.level >= 0) Saver::SaveLevelStats({c.run.level, true, 20.0f});
        Saver::saveRunProgress(c.run);
        EXPECT_EQ(prefs().pendingWrites(), 0u);
        PreferenceStore disk = onDisk();
        EXPECT_EQ(disk.getInt(Saver::failedAttemptsKey(c.run.level), -1), c.failedAfter);
        EXPECT_FLOAT_EQ(disk.getFloat(Saver::bestTimeKey(c.run.level), 0.0f), c.bestAfter);
        EXPECT_EQ(disk.getInt(Saver::completedKey(c.run.level), 0) == 1, c.completedAfter);
    }
}

}  // namespace

// A finished run goes to the store through Saver alone: the progress always, the recording it is
// handed only for a new best, and nothing of a recording when none is handed.
TEST_F(SaverTest, ARunResultKeepsItsRecordingOnlyWhenItSetsANewBest) {
    // Five frames, enough to be stored. A recording missing afterwards is therefore due to the
    // result of the run and not to its length.
    const Recording path{{0, 1, 1}, {0.1f, 2, 1}, {0.2f, 3, 1}, {0.3f, 4, 1}, {0.4f, 5, 1}};
    struct Case {
        const char* what;
        LevelStats run;
        std::optional<float> best;
        bool handed, newBest, kept;
        float bestAfter;
    };
    // In the last case 18 beats 20, so the best is updated, but no recording was handed over and
    // none may appear. The failed run expects a best of 0, which stands for none.
    const Case cases[] = {
        {"first completion", {3, true, 20}, std::nullopt, true, true, true, 20},
        {"faster", {3, true, 18}, 20.0f, true, true, true, 18},
        {"slower", {3, true, 22}, 20.0f, true, false, false, 20},
        {"failed numbered", {3, false, 5}, std::nullopt, true, false, false, 0},
        {"free play higher", {-2, false, 120}, 100.0f, true, true, true, 120},
        {"no recorder", {3, true, 18}, 20.0f, false, true, false, 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Lies over the fixture's store for one case only, and prefs() follows it because it asks
        // for the global store each time.
        PreferenceStore::ScopedGlobal fresh;
        if (c.best) prefs().setFloat(Saver::bestTimeKey(c.run.level), *c.best);
        // Has to be asked before the run is saved. Afterwards the run's own score is the stored
        // best, and an equal score is no improvement.
        EXPECT_EQ(Saver::runSetsNewBest(c.run), c.newBest);
        // A null pointer stands for a level without a recorder; the progress is saved all the
        // same.
        Saver::saveRunResult(c.run, c.handed ? &path : nullptr);
        EXPECT_EQ(Saver::readHighScoreRecording(c.run.level).has_value(), c.kept);
        // Only a failed run of a numbered level adds an attempt. Free play never completes, so
        // counting its runs would record a failure each time.
        EXPECT_EQ(Saver::getNumberOfFailedAttemptsForLevel(c.run.level), c.run.level >= 0 && !c.run.completed ? 1 : 0);
        EXPECT_FLOAT_EQ(Saver::getBestTimeForLevel(c.run.level), c.bestAfter);
    }
}
