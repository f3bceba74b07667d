#include "game/persistence/GameRecorderAndPlayer.h"

#include <cmath>

#include "engine/scene/Engine.h"
#include "engine/services/Log.h"
#include "game/persistence/Saver.h"
#include "game/persistence/SharedState.h"

std::optional<Recording>& GameRecorderAndPlayer::currentRecording = sharedState.currentRecording;
std::optional<Recording>& GameRecorderAndPlayer::highScoreRecordedGame = sharedState.highScoreRecordedGame;
tovrel::Handle<GameRecorderAndPlayer>& GameRecorderAndPlayer::recordingOwner = sharedState.recordingOwner;

namespace {
// The Wave free-play level hides the ghost.
constexpr std::int32_t WAVE_LEVEL = -1;
}  // namespace

void GameRecorderAndPlayer::describe(tovrel::Describer& d) {
    d.field("sphere", sphere);
    d.field("positionIndicator", positionIndicator);
    d.method("recordGame", this, &GameRecorderAndPlayer::recordGame);
    d.method("readRecordedGame", this, &GameRecorderAndPlayer::readRecordedGame);
}

void GameRecorderAndPlayer::onStart() {
    tovrel::log::info("trying to play stuff!");
    currentRecording = Recording{};
    // Room for the longest run at once, so sampling never grows it mid-run.
    currentRecording->reserve(MAX_RECORDED_FRAMES);
    recordingOwner.reset(this);
    invokeRepeating("recordGame", 0.0f, RECORD_INTERVAL);
    readRecordedGame();
}

void GameRecorderAndPlayer::readRecordedGame() {
    playbackLevel_ = sharedState.currentLevel;
    highScoreRecordedGame = Saver::readHighScoreRecording(playbackLevel_);
    if (!highScoreRecordedGame || highScoreRecordedGame->empty()) {
        tovrel::log::info("problem with read game");
        playerPointer_.reset();
        return;
    }
    playerPointer_ = 0;
}

void GameRecorderAndPlayer::recordGame() {
    if (!currentRecording) currentRecording = Recording{};
    if (currentRecording->size() >= MAX_RECORDED_FRAMES) return;
    // In the level's own coordinates, wherever an endless run has moved the world to.
    tovrel::Vec3 p = sphere ? sphere->transform().position() - engine().worldShiftTotal() : tovrel::Vec3(0.0f);
    currentRecording->push_back({sharedState.time, p.x, p.y});
}

void GameRecorderAndPlayer::onFrame() {
    // Free-play scripts and the tutorial set the level number in their own set-up, which may
    // run after this one: follow the level that is actually running.
    if (sharedState.currentLevel != playbackLevel_) readRecordedGame();
    if (sharedState.currentLevel == WAVE_LEVEL) return;
    tovrel::Vec2 ghost = calcCoordsFromRecordedGame(sharedState.time, highScoreRecordedGame);
    if (!positionIndicator) return;
    const tovrel::Vec3 shift = engine().worldShiftTotal();
    positionIndicator->transform().setPosition({ghost.x + shift.x, ghost.y + shift.y, 0.0f});
    // Parked at the origin, the marker would stand in the level like a stray ball: it shows only
    // while a stored run is being played back.
    const bool playing = highScoreRecordedGame && playerPointer_ && *playerPointer_ + 1 < highScoreRecordedGame->size();
    positionIndicator->setActive(playing);
}

tovrel::Vec2 GameRecorderAndPlayer::calcCoordsFromRecordedGame(float, const std::optional<Recording>& recordedGame) {
    const tovrel::Vec2 origin(0.0f);
    if (!recordedGame || recordedGame->empty() || !playerPointer_) return origin;
    const Recording& frames = *recordedGame;
    std::size_t& i = *playerPointer_;
    if (i + 1 >= frames.size()) return origin;
    const float now = sharedState.time;
    while (i + 1 < frames.size() && frames[i + 1].timeStamp < now) ++i;
    if (i + 1 >= frames.size()) return origin;
    const RecordedFrame& a = frames[i];
    const RecordedFrame& b = frames[i + 1];
    // Samples taken after a level's end share one time stamp, and stored runs are not
    // trusted: a zero or broken span must not put the ghost at NaN.
    float span = b.timeStamp - a.timeStamp;
    float weight = span > 0.0f ? (now - a.timeStamp) / span : (now >= b.timeStamp ? 1.0f : 0.0f);
    if (!std::isfinite(weight)) weight = 0.0f;
    weight = tovrel::clamp01(weight);
    return {a.x + (b.x - a.x) * weight, a.y + (b.y - a.y) * weight};
}

const Recording* GameRecorderAndPlayer::runRecording() {
    return recordingOwner && currentRecording ? &*currentRecording : nullptr;
}

bool GameRecorderAndPlayer::runSetsNewBest(const LevelStats& stats) {
    return runRecording() && Saver::runSetsNewBest(stats);
}
