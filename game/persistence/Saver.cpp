#include "game/persistence/Saver.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <set>
#include <utility>

#include "engine/services/Log.h"
#include "engine/store/PreferenceStore.h"
#include "game/persistence/ContentVersions.h"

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
std::string Saver::bestTimeKey(std::int32_t level) { return ContentVersions::keyStem(level) + "time"; }
std::string Saver::completedKey(std::int32_t level) { return "level" + std::to_string(level) + "completed"; }
namespace {
// The keys of one field of a level's recording in one buffer: the prefix is written once, each
// key changes only the index's digits (a long recording is thousands of keys).
class RecordingKeys {
public:
    RecordingKeys(std::int32_t level, const char* field)
        : key_(ContentVersions::keyStem(level) + field + "-highscorerecording"), prefix_(key_.size()) {}
    std::string_view operator()(std::size_t index) {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, index).ptr;
        key_.resize(prefix_);
        key_.append(digits, end);
        return key_;
    }

private:
    std::string key_;
    std::size_t prefix_;
};
}  // namespace

std::string Saver::recordingKey(std::int32_t level, const char* field, std::size_t index) {
    return std::string(RecordingKeys(level, field)(index));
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

namespace {
bool usableBest(std::int32_t level, float best) {
    return std::isfinite(best) && (isNumberedLevel(level) ? best > 0 : best >= 0);
}

// Inside a transaction: what is read is what was last committed by anyone.
void countFailedAttempt(std::int32_t level) {
    const std::int32_t attempts = Saver::getNumberOfFailedAttemptsForLevel(level);
    store().setInt(Saver::failedAttemptsKey(level), attempts == INT32_MAX ? attempts : attempts + 1);
}

// Inside a transaction, so a better run of another game is never undone.
void storeResult(const LevelStats& data) {
    if (!data.keepsScore()) return;
    if (!Saver::hasBestTimeForLevel(data.level) || Saver::bestScoreCanBeImproved(data))
        store().setFloat(Saver::bestTimeKey(data.level), data.score);
    if (!Saver::levelIsCompleted(data.level)) store().setInt(Saver::completedKey(data.level), data.completed ? 1 : 0);
}
}  // namespace

void Saver::addFailedAttemptForLevel(std::int32_t level) {
    store().transact([level] { countFailedAttempt(level); }, true);
}

bool Saver::hasBestTimeForLevel(std::int32_t level) {
    const std::string key = bestTimeKey(level);
    if (!store().hasKey(key)) return false;
    if (usableBest(level, store().getFloat(key, std::numeric_limits<float>::quiet_NaN()))) return true;
    static std::set<std::int32_t> reported;
    if (reported.insert(level).second)
        tovrel::log::info("stored best of level " + std::to_string(level) +
                          " is not a usable score; the next finished run replaces it");
    return false;
}
float Saver::getBestTimeForLevel(std::int32_t level) { return store().getFloat(bestTimeKey(level), 0.0f); }

bool Saver::bestScoreCanBeImproved(const LevelStats& data) {
    float best = getBestTimeForLevel(data.level);
    return data.beats(best);
}

bool Saver::levelIsCompleted(std::int32_t level) { return readBool(completedKey(level), false); }

void Saver::SaveLevelStats(const LevelStats& data, const std::optional<Recording>&) {
    if (!data.keepsScore()) return;
    store().transact([data] { storeResult(data); }, true);
}

namespace {
// Inside a transaction.
void storeRunProgress(const LevelStats& data) {
    if (data.completed)
        store().setInt(Saver::failedAttemptsKey(data.level), 0);
    else if (isNumberedLevel(data.level))
        countFailedAttempt(data.level);
    storeResult(data);
}
}  // namespace

void Saver::saveRunProgress(const LevelStats& data) {
    // Kept and run again later when the store is locked by another game: it holds its own copy.
    store().transact([data] { storeRunProgress(data); }, true);
}

void Saver::SaveLevelStats(const LevelStats& data, const Recording&) { SaveLevelStats(data, std::nullopt); }

bool Saver::runSetsNewBest(const LevelStats& data) {
    return data.keepsScore() && (!hasBestTimeForLevel(data.level) || bestScoreCanBeImproved(data));
}

void Saver::saveRunResult(const LevelStats& data, const Recording* runRecording) {
    // A kill never leaves a best beside another run's ghost: the two are one commit.
    if (runRecording && runSetsNewBest(data) && saveRunProgressWithRecording(data, *runRecording)) return;
    saveRunProgress(data);
}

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
void writeRecording(tovrel::PreferenceStore& prefs, const Recording& recordedGame, std::int32_t level) {
    RecordingKeys stamp(level, "timestamp"), x(level, "x"), y(level, "y");
    for (std::size_t i = 0; i < recordedGame.size(); ++i) {
        const RecordedFrame& frame = recordedGame[i];
        prefs.setFloat(stamp(i), frame.timeStamp);
        prefs.setFloat(x(i), frame.x);
        prefs.setFloat(y(i), frame.y);
        tovrel::log::info("saving stuff");
    }
    // A recording ends at its first missing time stamp, so the tail of an older, longer one
    // goes; it leaves in the same commit, and a run is never read back mixed with another.
    for (std::size_t i = recordedGame.size(); prefs.hasKey(stamp(i)); ++i) {
        prefs.deleteKey(stamp(i));
        prefs.deleteKey(x(i));
        prefs.deleteKey(y(i));
    }
}

// Inside a transaction of `prefs`: only while the stored best is still this run's score (another
// game may hold a better one).
bool writeIfStillBest(tovrel::PreferenceStore& prefs, const Recording& recordedGame, const LevelStats& run) {
    const std::string best = Saver::bestTimeKey(run.level);
    if (!prefs.hasKey(best)) return false;
    const float score = prefs.getFloat(best, std::numeric_limits<float>::quiet_NaN());
    if (!usableBest(run.level, score) || score != run.score) return false;
    writeRecording(prefs, recordedGame, run.level);
    return true;
}

// Every key of a level's recording lies from the first up to (not including) the second: the
// three fields' keys share "levelN" and sort together, timestamp, then x, then y.
std::pair<std::string, std::string> recordingKeyRange(std::int32_t level) {
    std::string from = Saver::recordingKey(level, "timestamp", 0);
    std::string to = Saver::recordingKey(level, "y", 0);
    from.pop_back();
    to.pop_back();
    ++to.back();
    return {from, to};
}
}  // namespace

void Saver::saveHighScoreRecording(const Recording& recordedGame, std::int32_t level) {
    if (recordedGame.size() < MIN_RECORDING_FRAMES) return;
    store().transact([&] { writeRecording(store(), recordedGame, level); }, false);
}

bool Saver::saveRecordingOfBestRun(const Recording& recordedGame, const LevelStats& run) {
    if (recordedGame.size() < MIN_RECORDING_FRAMES) return false;
    bool written = false;
    const bool committed = store().transact(
        [&] { written = writeIfStillBest(store(), recordedGame, run); },
        false);
    return written && committed;
}

bool Saver::saveRunProgressWithRecording(const LevelStats& data, const Recording& recordedGame) {
    if (recordedGame.size() < MIN_RECORDING_FRAMES) return false;
    // Not kept on failure: thousands of keys that did not fit must not hold up later saves.
    return store().transact(
        [&] {
            storeRunProgress(data);
            writeIfStillBest(store(), recordedGame, data);
        },
        false);
}

std::optional<Recording> Saver::readHighScoreRecording(std::int32_t level) {
    // Between the fields' keys lies nothing of the level's own but keys no build writes.
    const std::string prefix[3] = {recordingKey(level, "timestamp", 0), recordingKey(level, "x", 0),
                                   recordingKey(level, "y", 0)};
    std::string_view field[3];
    for (int f = 0; f < 3; ++f) field[f] = std::string_view(prefix[f]).substr(0, prefix[f].size() - 1);
    const auto [from, end] = recordingKeyRange(level);
    // Stored as found, then placed: the keys come in text order (0, 1, 10, 100, 11 ...).
    struct Sample {
        int field;
        std::size_t index;
        float value;
    };
    std::vector<Sample> found;
    std::size_t stamps = 0;
    store().forEachFloat(from, end, [&](std::string_view key, std::optional<float> value) {
        for (int f = 0; f < 3; ++f) {
            if (!key.starts_with(field[f])) continue;
            const std::string_view digits = key.substr(field[f].size());
            // Only the names recordingKey writes: no sign, no leading zero, no other characters.
            if (digits.empty() || digits.size() > 9 || (digits[0] == '0' && digits.size() > 1)) return;
            std::size_t index = 0;
            for (char c : digits) {
                if (c < '0' || c > '9') return;
                index = index * 10 + static_cast<std::size_t>(c - '0');
            }
            if (index >= MAX_RECORDING_FRAMES) return;
            found.push_back({f, index, value.value_or(0.0f)});
            if (f == 0) ++stamps;
            return;
        }
    });
    // A recording ends at its first missing time stamp.
    std::vector<bool> stamped(stamps, false);
    Recording frames(stamps);
    for (const Sample& s : found) {
        if (s.index >= stamps) continue;
        float RecordedFrame::*member = s.field == 0 ? &RecordedFrame::timeStamp
                                      : s.field == 1 ? &RecordedFrame::x
                                                     : &RecordedFrame::y;
        frames[s.index].*member = s.value;
        if (s.field == 0) stamped[s.index] = true;
    }
    std::size_t length = 0;
    while (length < stamps && stamped[length]) ++length;
    frames.resize(length);
    for (std::size_t i = 0; i < length; ++i) tovrel::log::info("frame read");
    if (frames.empty()) return std::nullopt;
    return frames;
}
