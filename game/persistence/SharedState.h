#pragma once
#include <array>
#include <cstdint>
#include <optional>

#include "engine/scene/Handle.h"
#include "game/persistence/RecordedFrame.h"
#include "game/persistence/RunOutcome.h"

class GameRecorderAndPlayer;

// The state the game's components share across a scene and across scene loads. Each value keeps
// its class static name (sphereControl::currentLevel and so on), which is a reference to its
// field here; the defaults below are the values of a fresh start, and resetSharedState() brings
// all of them back at once. A new shared value goes here, with who writes and who reads it, so
// that the one reset covers it.
struct SharedState {
    // sphereControl::currentLevel: the running level's number (see LevelCatalogue); 0 until set.
    //   Written by: the HUD at its creation, from the scene name; free-play scripts before their
    //   first frame; the tutorial (0); the menu (-2); the game's start-up (prepareGameStart).
    //   Read by: the sphere (tutorial gate, free-play test, the level it hands to the summary),
    //   the HUD's hint pause, the hints, the recorder and ghost, the headless outcome line.
    std::int32_t currentLevel = 0;
    // sphereControl::noGravity: the running scene is zero-gravity.
    //   Written by: the HUD at its creation, from the scene name.
    //   Read by: the sphere (lift, pulses, size animation), the HUD's size indicator.
    bool noGravity = false;
    // sphereControl::ignoreInput: taps and contacts no longer count.
    //   Written by: the sphere at its creation (false), the summary (true), pause (true) and
    //   continue (false), the menu (true), a level end without a summary (true).
    //   Read by: the sphere's frame loop and contacts.
    bool ignoreInput = false;
    // GameUI::time: seconds of game time since the level's first frame.
    //   Written by: the HUD (0 before the first frame, then every frame).
    //   Read by: the sphere (score, tap indicator), hints, the recorder and ghost.
    float time = 0;
    // GameUI::overrideChronometer: a level writes its own score into the chronometer text.
    //   Written by: the HUD at its creation (false), Bars.
    //   Read by: the HUD.
    bool overrideChronometer = false;
    // HintHandler::hintIsShowing: the hint prompt is on screen.
    //   Written by: the hints, the HUD's pause and continue.
    //   Read by: the sphere's input (the prompt's area is no tap).
    bool hintIsShowing = false;
    // IntroLevelScript::shrinkPromptDismissed: the tutorial's shrink prompt is gone.
    //   Written by: the tutorial.
    //   Read by: the sphere's frame loop (level 0 takes no input before).
    bool shrinkPromptDismissed = false;
    // IntroLevelScript: after the answer, the sphere has grown again and lies blocked in front of
    // the low passage, and the tutorial is showing again how to get through.
    //   Written by: the tutorial. Read by: the sphere (a wait, not a soft-lock).
    bool tutorialReminding = false;
    // GameSummary::completed: the outcome of the last summary shown.
    //   Written by: the summary. Read by: nobody in the game.
    bool completed = false;
    // GameRecorderAndPlayer::currentRecording: the run being recorded; new at each recorder start.
    //   Written by: the recorder. Read by: the summary (stored when it is a new best).
    std::optional<Recording> currentRecording;
    // GameRecorderAndPlayer::highScoreRecordedGame: the stored run the ghost plays back.
    //   Written and read by: the recorder and ghost.
    std::optional<Recording> highScoreRecordedGame;
    // The recorder whose run currentRecording holds (private to the recorder).
    tovrel::Handle<GameRecorderAndPlayer> recordingOwner;
    // How often each free-play mode has started this run (index: -level - 1), so each retry of an
    // endless mode meets a world of its own while a numbered level's retry meets the same one.
    //   Written and read by: the level's start (startLevelStream).
    std::array<std::uint32_t, 5> freePlayAttempts{};
    // RunOutcome::last(): what the last level end handed to the summary.
    //   Written by: the summary. Read by: the headless outcome line, the level checker, tests.
    RunOutcome runOutcome;
};
// Not here: LevelSelector::numberOfLevels is a constant, and the music player's single instance
// (InGameMusicScript) is the player's own business, not shared.

extern SharedState sharedState;

// Every shared value back to its fresh-start default. The app at start-up, the level checker at
// each session and the tests before each test call it.
void resetSharedState();
