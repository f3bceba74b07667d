#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>

#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "game/persistence/LevelStats.h"
#include "game/persistence/RecordedFrame.h"

// Samples the sphere's path ten times per second of game time into the run's recording, and
// moves a ghost marker along the stored best run of the running level at the same chronometer
// time. The summary asks it for the run's recording (runRecording) and hands it to Saver, which
// keeps it when the run sets a new best score for its level. The clock and the level number come
// from the shared state the HUD writes, the position from the `sphere` reference: the recorder
// reaches nothing above persistence/.
class GameRecorderAndPlayer : public tovrel::Component {
    TOVREL_COMPONENT(GameRecorderAndPlayer)
public:
    // Seconds of game time between two samples.
    static constexpr float RECORD_INTERVAL = 0.1f;
    // Five minutes of path: an endless run's recording, and the stored copy of a best one, stay
    // bounded; the ghost follows the first five minutes of the best run.
    static constexpr std::size_t MAX_RECORDED_FRAMES = MAX_RECORDING_FRAMES;

    tovrel::Handle<tovrel::Object> sphere;             // its world position is sampled
    tovrel::Handle<tovrel::Object> positionIndicator;  // the ghost marker

    // The run being recorded; a new empty one at every start of the component.
    static std::optional<Recording>& currentRecording;
    // The run being played back, or nothing.
    static std::optional<Recording>& highScoreRecordedGame;

    void recordGame();
    // Loads the stored run of the running level to play back.
    void readRecordedGame();
    // The ghost's position at the chronometer time (GameUI::time; `time` is not used), or the
    // origin when there is nothing (more) to play. Moves the playback position forward only.
    tovrel::Vec2 calcCoordsFromRecordedGame(float time, const std::optional<Recording>& recordedGame);

    // The run being recorded, when it belongs to the recorder of the running scene; nullptr
    // otherwise, so a level without a recorder never stores the previous level's run as its own.
    // What the summary hands to Saver::saveRunResult.
    static const Recording* runRecording();
    // Whether this run's recording is the one to keep for its level: it is the running scene's
    // (runRecording) and Saver::runSetsNewBest holds. Ask before the result is stored.
    static bool runSetsNewBest(const LevelStats& stats);

    // Index of the frame of highScoreRecordedGame the playback stands on, or nothing.
    std::optional<std::size_t> playerPointer() const { return playerPointer_; }
    // The level whose stored run is played back.
    std::int32_t playbackLevel() const { return playbackLevel_; }

    void describe(tovrel::Describer& d) override;
    void onStart() override;
    void onFrame() override;

private:
    std::optional<std::size_t> playerPointer_;
    std::int32_t playbackLevel_ = 0;
    // The recorder whose run currentRecording holds; empty once its scene is gone, so a level
    // without a recorder never stores the previous level's run as its own.
    static tovrel::Handle<GameRecorderAndPlayer>& recordingOwner;
};
