#include "game/persistence/Saver.h"

#include <cmath>
#include <limits>
#include <set>

#include "engine/services/Log.h"
#include "engine/store/PreferenceStore.h"

namespace {

constexpr const char* FIRST_TIME_KEY = "firsttimeplaying";
constexpr const char* VIBRATIONS_KEY = "vibrationsenabled";
constexpr const char* MENU_OPEN_COUNT_KEY = "menuopencount";
constexpr const char* RATE_DIALOG_KEY = "ratedialogshown";
constexpr const char* SFX_VOLUME_KEY = "SFXvolume";
constexpr const char* MUSIC_VOLUME_KEY = "musicvolume";
constexpr std::size_t MIN_RECORDING_FRAMES = 4;

tovrel::PreferenceStore& store() { return tovrel::PreferenceStore::global(); }

bool readBool(const std::string& key, bool defaultValue) { return store().getInt(key, defaultValue ? 1 : 0) == 1; }

void writeInt(const std::string& key, std::int32_t value) {
    store().setInt(key, value);
    store().flush();
}

void writeFloat(const std::string& key, float value) {
    store().setFloat(key, value);
    store().flush();
}

}  // namespace

std::string Saver::failedAttemptsKey(std::int32_t level) { return "failedattemptsforlevel" + std::to_string(level); }
std::string Saver::bestTimeKey(std::int32_t level) { return "level" + std::to_string(level) + "time"; }
std::string Saver::completedKey(std::int32_t level) { return "level" + std::to_string(level) + "completed"; }
std::string Saver::recordingKey(std::int32_t level, const char* field, std::size_t index) {
    return "level" + std::to_string(level) + field + "-highscorerecording" + std::to_string(index);
}

bool Saver::getFirstTime() { return readBool(FIRST_TIME_KEY, true); }
void Saver::saveFirstTime(bool firstTime) { writeInt(FIRST_TIME_KEY, firstTime ? 1 : 0); }
bool Saver::readVibrationsEnabled() { return readBool(VIBRATIONS_KEY, true); }
void Saver::saveVibrationsEnabled(bool vibrationsEnabled) { writeInt(VIBRATIONS_KEY, vibrationsEnabled ? 1 : 0); }
std::int32_t Saver::getMenuOpenCount() { return store().getInt(MENU_OPEN_COUNT_KEY, 0); }
void Saver::saveMenuOpenCount(std::int32_t count) { writeInt(MENU_OPEN_COUNT_KEY, count); }
bool Saver::rateGameDialogShown() { return readBool(RATE_DIALOG_KEY, false); }
void Saver::saveRateGameDialogShown(bool shown) { writeInt(RATE_DIALOG_KEY, shown ? 1 : 0); }
float Saver::readSFXVolume() { return store().getFloat(SFX_VOLUME_KEY, 1.0f); }
void Saver::saveSFXVolume(float volume) { writeFloat(SFX_VOLUME_KEY, volume); }
float Saver::readMusicVolume() { return store().getFloat(MUSIC_VOLUME_KEY, 1.0f); }
void Saver::saveMusicVolume(float volume) { writeFloat(MUSIC_VOLUME_KEY, volume); }

std::int32_t Saver::getNumberOfFailedAttemptsForLevel(std::int32_t level) {
    return store().getInt(failedAttemptsKey(level), 0);
}

void Saver::saveNumberOfFailedAttemptsForLevel(std::int32_t level, std::int32_t attempts) {
    writeInt(failedAttemptsKey(level), attempts);
}

void Saver::addFailedAttemptForLevel(std::int32_t level) {
    store().transact(
        [level] {
            const std::int32_t attempts = getNumberOfFailedAttemptsForLevel(level);
            store().setInt(failedAttemptsKey(level), attempts == INT32_MAX ? attempts : attempts + 1);
        },
        true);
}

bool Saver::hasBestTimeForLevel(std::int32_t level) {
    const std::string key = bestTimeKey(level);
    if (!store().hasKey(key)) return false;
    const float best = store().getFloat(key, std::numeric_limits<float>::quiet_NaN());
    if (std::isfinite(best) && (level >= 0 ? best > 0 : best >= 0)) return true;
    static std::set<std::int32_t> reported;
    if (reported.insert(level).second)
        tovrel::log::info("stored best of level " + std::to_string(level) +
                          " is not a usable score; the next finished run replaces it");
    return false;
}
float Saver::getBestTimeForLevel(std::int32_t level) { return store().getFloat(bestTimeKey(level), 0.0f); }

bool Saver::bestScoreCanBeImproved(const LevelStats& data) {
    float best = getBestTimeForLevel(data.level);
    return data.level < 0 ? data.score > best : data.score < best;
}

bool Saver::levelIsCompleted(std::int32_t level) { return readBool(completedKey(level), false); }

void Saver::SaveLevelStats(const LevelStats& data, const std::optional<Recording>&) {
    if (!data.completed && data.level >= 0) return;
    // Compared and written in one transaction, so a better run of another game is never undone.
    store().transact(
        [&data] {
            if (!hasBestTimeForLevel(data.level) || bestScoreCanBeImproved(data))
                store().setFloat(bestTimeKey(data.level), data.score);
            if (!levelIsCompleted(data.level)) store().setInt(completedKey(data.level), data.completed ? 1 : 0);
        },
        true);
}

void Saver::SaveLevelStats(const LevelStats& data, const Recording&) { SaveLevelStats(data, std::nullopt); }

std::int32_t Saver::getMaxCompletedLevel() {
    std::int32_t k = -2;
    // The bound only matters for a store that claims every level number is completed.
    while (k < std::numeric_limits<std::int32_t>::max() - 2) {
        bool completed = levelIsCompleted(k + 2);
        ++k;
        if (!completed) break;
    }
    return k;
}

void Saver::saveHighScoreRecording(const std::optional<Recording>& recordedGame, std::int32_t level) {
    if (recordedGame) saveHighScoreRecording(*recordedGame, level);
}

namespace {
void writeRecording(const Recording& recordedGame, std::int32_t level) {
    auto& prefs = store();
    for (std::size_t i = 0; i < recordedGame.size(); ++i) {
        const RecordedFrame& frame = recordedGame[i];
        prefs.setFloat(Saver::recordingKey(level, "timestamp", i), frame.timeStamp);
        prefs.setFloat(Saver::recordingKey(level, "x", i), frame.x);
        prefs.setFloat(Saver::recordingKey(level, "y", i), frame.y);
        tovrel::log::info("saving stuff");
    }
    // A recording ends at its first missing time stamp, so the tail of an older, longer one
    // goes; it leaves in the same commit, and a run is never read back mixed with another.
    for (std::size_t i = recordedGame.size(); prefs.hasKey(Saver::recordingKey(level, "timestamp", i)); ++i) {
        prefs.deleteKey(Saver::recordingKey(level, "timestamp", i));
        prefs.deleteKey(Saver::recordingKey(level, "x", i));
        prefs.deleteKey(Saver::recordingKey(level, "y", i));
    }
}
}  // namespace

void Saver::saveHighScoreRecording(const Recording& recordedGame, std::int32_t level) {
    if (recordedGame.size() < MIN_RECORDING_FRAMES) return;
    store().transact([&] { writeRecording(recordedGame, level); }, false);
}

bool Saver::saveRecordingOfBestRun(const Recording& recordedGame, const LevelStats& run) {
    if (recordedGame.size() < MIN_RECORDING_FRAMES) return false;
    bool written = false;
    const bool committed = store().transact(
        [&] {
            if (!hasBestTimeForLevel(run.level) || getBestTimeForLevel(run.level) != run.score) return;
            writeRecording(recordedGame, run.level);
            written = true;
        },
        false);
    return written && committed;
}

std::optional<Recording> Saver::readHighScoreRecording(std::int32_t level) {
    auto& prefs = store();
    Recording frames;
    for (std::size_t i = 0; prefs.hasKey(recordingKey(level, "timestamp", i)); ++i) {
        frames.push_back({prefs.getFloat(recordingKey(level, "timestamp", i), 0.0f),
                          prefs.getFloat(recordingKey(level, "x", i), 0.0f),
                          prefs.getFloat(recordingKey(level, "y", i), 0.0f)});
        tovrel::log::info("frame read");
    }
    if (frames.empty()) return std::nullopt;
    return frames;
}
