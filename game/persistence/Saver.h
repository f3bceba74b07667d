#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "game/persistence/LevelStats.h"
#include "game/persistence/RecordedFrame.h"

// The only way the game reaches its stored progress and settings. Holds nothing itself:
// every read goes to the preference store and every write is flushed before returning.
class Saver {
public:
    Saver() = delete;

    static bool getFirstTime();
    static void saveFirstTime(bool firstTime);
    static bool readVibrationsEnabled();
    static void saveVibrationsEnabled(bool vibrationsEnabled);
    static std::int32_t getMenuOpenCount();
    static void saveMenuOpenCount(std::int32_t count);
    static bool rateGameDialogShown();
    static void saveRateGameDialogShown(bool shown);
    static float readSFXVolume();
    static void saveSFXVolume(float volume);
    static float readMusicVolume();
    static void saveMusicVolume(float volume);

    static std::int32_t getNumberOfFailedAttemptsForLevel(std::int32_t level);
    static void saveNumberOfFailedAttemptsForLevel(std::int32_t level, std::int32_t attempts);
    // One more failed attempt, counted atomically even when two games share the store; stops at
    // the int limit.
    static void addFailedAttemptForLevel(std::int32_t level);

    // A stored best the game cannot use (not a number, not finite, no time at all for a
    // numbered level, negative for free play) counts as none, with one log line.
    static bool hasBestTimeForLevel(std::int32_t level);
    static float getBestTimeForLevel(std::int32_t level);
    // Free play keeps the highest score, numbered levels the lowest time.
    static bool bestScoreCanBeImproved(const LevelStats& data);
    static bool levelIsCompleted(std::int32_t level);
    // Everything a finished run changes in the progress, in one durable transaction, all or
    // nothing: the failed-attempt count (back to 0 when completed, one more for a failed numbered
    // level) and the result as SaveLevelStats stores it.
    static void saveRunProgress(const LevelStats& data);
    // Whether this run beats the stored best of its level (or there is none) and so its recording
    // is the one to keep: never for a failed numbered run. Ask before the result is stored, since
    // storing it moves the best.
    static bool runSetsNewBest(const LevelStats& data);
    // What the summary calls once per shown result: the progress and, when the run set a new
    // best, `runRecording` (the recorder's, or none) in one durable commit before returning
    // (saveRunProgressWithRecording). When that cannot commit, the progress alone, kept until it
    // can be saved (saveRunProgress): a recording never costs the best.
    static void saveRunResult(const LevelStats& data, const Recording* runRecording);
    // Stores the result only; the recording is not stored here.
    static void SaveLevelStats(const LevelStats& data, const std::optional<Recording>& recordedGame = std::nullopt);
    static void SaveLevelStats(const LevelStats& data, const Recording& recordedGame);
    // Highest n with levels 0..n all completed; -1 when level 0 is not.
    static std::int32_t getMaxCompletedLevel();

    // Recordings under 4 frames are not stored. A stored recording replaces the previous one
    // of the level entirely, in one commit.
    static void saveHighScoreRecording(const Recording& recordedGame, std::int32_t level);
    static void saveHighScoreRecording(const std::optional<Recording>& recordedGame, std::int32_t level);
    // One range query; at most MAX_RECORDING_FRAMES frames, up to the first missing time stamp.
    static std::optional<Recording> readHighScoreRecording(std::int32_t level);
    // After SaveLevelStats: stores the run's recording in a commit of its own, and only while
    // the stored best is still this run's score (another game may have beaten it meanwhile). A
    // recording that cannot be written (a full disk) is dropped; the best it came with stays.
    static bool saveRecordingOfBestRun(const Recording& recordedGame, const LevelStats& run);
    // saveRunProgress and, when the run is then the stored best, its recording, in one durable
    // transaction before returning (one commit, one sync), so a game killed at any moment keeps
    // either the old best with its recording or the new best with its own. False, with nothing
    // written, when it cannot commit (the lock not had, a full disk) or the recording is under
    // 4 frames; the caller then saves the progress alone.
    static bool saveRunProgressWithRecording(const LevelStats& data, const Recording& recordedGame);

    // Key names, for tools and tests that look at the store directly.
    static std::string failedAttemptsKey(std::int32_t level);
    static std::string bestTimeKey(std::int32_t level);
    static std::string completedKey(std::int32_t level);
    static std::string recordingKey(std::int32_t level, const char* field, std::size_t index);
};
