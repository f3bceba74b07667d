#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "game/core/LevelCatalogue.h"
#include "game/core/UiSounds.h"
#include "game/core/LevelLoader.h"
#include "game/core/SphereReport.h"
#include "game/persistence/LevelStats.h"

// The end-of-level summary: an overlay over the slowed scene with the level's title, its
// outcome, the run's score and the stored best, and the ways on (repeat, next level, menu).
// Also the names and titles of levels, as the level catalogue gives them.
class GameSummary : public tovrel::Component, public LevelEndReader {
    TOVREL_COMPONENT(GameSummary)
public:
    // Level number of a name that is not a free-play scene.
    static constexpr std::int32_t NO_LEVEL = LevelCatalogue::NO_LEVEL;

    // Free-play scene name to level number ("Wave" -1 ... "ZGRiver" -5), case-sensitive;
    // NO_LEVEL for any other name.
    static std::int32_t mapInfNameToLevel(std::string_view name);
    // Free-play level number to scene name; "Error" for every other number.
    static std::string mapInfLevelToSceneName(std::int32_t level);
    // "ZGTunnel" -> "TUNNEL", "Bars" -> "BARS"; names of two characters or fewer give "".
    static std::string mapSceneNameToHumanReadableName(std::string_view sceneName);
    // The title shown for a level: "LEVEL 1" for level 0, "SWARM FREE PLAY" for -3.
    std::string getLevelName(std::int32_t level) const;
    // Both this level and the next exist as scenes of the same kind.
    bool nextLevelIsSameKind(std::int32_t currentLevel) const;

    // Texts of the summary.
    static constexpr const char* COMPLETED_TEXT = "COMPLETED";
    static constexpr const char* FAILED_TEXT = "FAILED";
    static constexpr const char* FINISHED_TEXT = "FINISHED";
    static constexpr const char* LAST_LEVEL_TEXT = "WOW, CONGRATULATIONS!";
    static constexpr const char* NO_TIME_TEXT = "--:--";
    static constexpr const char* NO_SCORE_TEXT = "----";
    static constexpr const char* YOUR_SCORE_TEXT = "Your Score";
    static constexpr const char* BEST_SCORE_TEXT = "Best Score";
    static constexpr const char* PAR_TEXT = "PAR";
    static constexpr const char* MEDAL_MARK = "\u2605";  // a star
    // The gold badge: a new best or a beaten par, with the par line.
    static constexpr const char* NEW_BEST_TEXT = "NEW BEST";
    static constexpr const char* PAR_BEATEN_TEXT = "BEATEN";
    // The closing screen after the last level.
    static constexpr const char* TOTAL_TIME_TEXT = "Total time";
    static constexpr const char* MEDALS_TEXT = "Medals";
    static constexpr const char* MENU_SCENE = LevelCatalogue::MENU_SCENE;
    // Where the menu button leads while the game has no menu scene.
    static constexpr const char* FALLBACK_MENU_SCENE = LevelLoader::FALLBACK_MENU_SCENE;

    tovrel::Handle<tovrel::Object> allUI;                  // root of the overlay
    tovrel::Handle<tovrel::Object> levelText;              // a UiText
    tovrel::Handle<tovrel::Object> completedOrFailedText;  // a UiText
    tovrel::Handle<tovrel::Object> thisTimeText;           // a UiText: the run's score
    tovrel::Handle<tovrel::Object> thisTimeString;         // a UiText: its label
    tovrel::Handle<tovrel::Object> bestTimeText;           // a UiText: the best score
    tovrel::Handle<tovrel::Object> bestTimeString;         // a UiText: its label
    tovrel::Handle<tovrel::Object> nextLevelButton;        // its UiImage is coloured
    // The buttons keep their slots whatever the outcome: repeat left, the way on in the middle
    // (next level, or after the last level the closing screen), menu right. Where there is no way
    // on, repeat and menu share the middle. The primary action is marked by `primaryHighlight`
    // placed behind it, never by moving it.
    tovrel::Handle<tovrel::Object> repeatButton;
    tovrel::Handle<tovrel::Object> menuButton;
    tovrel::Handle<tovrel::Object> closingButton;     // after the last level: opens closingPanel
    tovrel::Handle<tovrel::Object> primaryHighlight;  // a glow behind the primary button
    // A UiText on a gold badge (its parent) beside the outcome: a new best, a beaten par.
    tovrel::Handle<tovrel::Object> bestBadge;
    // The closing screen: total of the best times, medals won, and a way back to the menu.
    tovrel::Handle<tovrel::Object> closingPanel;
    tovrel::Handle<tovrel::Object> closingTotalText;   // a UiText
    tovrel::Handle<tovrel::Object> closingMedalsText;  // a UiText
    // A UiText for the level's par time, marked when the run beat it; optional, hidden where a
    // level has no par (free play, a level without stored data).
    tovrel::Handle<tovrel::Object> parText;

    // The outcome of the last showSummary call.
    static bool& completed;

    // Shows the result of a finished run, stores it, counts a failed attempt and reports the
    // level's end. `score` is seconds when `scoreIsTime`, otherwise a distance. While a fail flash
    // plays the overlay shows only once it is over; the rest happens at once.
    void showSummary(std::int32_t level, bool completed, float score, bool scoreIsTime);
    // The sphere's report of a level's end: showSummary with what it reports.
    void readLevelEnd(const LevelEnd& end) override { showSummary(end.level, end.completed, end.score, end.scoreIsTime); }
    // showSummary again with the last arguments, every effect included.
    void reRenderGameSummary();
    // The buttons.
    void repeatLevel();
    void nextLevel();
    void goToMenu();
    void showClosingScreen();
    // Which button is where after the last showSummary: slot x positions, canvas units.
    enum class Primary { Repeat, Next, Closing };
    Primary primary() const { return primary_; }
    static constexpr float SLOT_LEFT = -440, SLOT_MIDDLE = 0, SLOT_RIGHT = 440, PAIR_OFFSET = 220;
    // The closing screen's figures: the sum of the stored best times of every numbered level, and
    // how many of them earn their medal.
    static float campaignTotalTime();
    static int campaignMedals();
    // Loads the menu scene, or the fallback when the build has none.
    static void openMenuScene(tovrel::Engine& engine);

    // A score scored by distance as shown: one digit after the point, halves away from zero, the
    // float taken at its 7 significant digits.
    static std::string formatScore(float score);

    // What the last showSummary call was handed, and how often it ran (tests and tools).
    struct SummaryCall {
        std::int32_t level = 0;
        bool completed = false;
        float score = 0.0f;
        bool scoreIsTime = false;
    };
    SummaryCall lastCall;
    int summaryCalls = 0;

    void describe(tovrel::Describer& d) override;
    void onCreate() override;
    // The keys of a shown summary: restart repeats, confirm presses the main button.
    void onFrame() override;

private:
    // The slots and the highlight for the way on that this run offers.
    void layoutButtons(bool wayOn, bool closing, bool completed);
    Primary primary_ = Primary::Repeat;
    // The overlay waits for a playing fail flash to end.
    bool revealPending_ = false;
    // What a finished run leaves behind: input off, `completed`, the run outcome, the
    // failed-attempt counter, the stored result and recording, the level-end event.
    void recordOutcome(const LevelStats& stats, bool scoreIsTime);
    // Whether the run being recorded set a new best (read before it is stored).
    bool newBest_ = false;
    // What the overlay shows of it: title, outcome, score, best and the next-level button.
    void renderOutcome(const LevelStats& stats, bool scoreIsTime);
    // The par line: the level's par time, marked with the medal when this run beat it.
    void renderPar(const LevelStats& stats, bool scoreIsTime);
    void renderBadge(const LevelStats& stats, bool scoreIsTime);
    // The sound of the end: a medal, a new best, completed or failed.
    UiSounds::Cue outcomeCue(const LevelStats& stats, bool scoreIsTime) const;

    std::int32_t level = 0;
    float score = 0.0f;
    bool scoreIsTime = false;
};
