// The end-of-level summary: what it shows, what it stores and counts, and where its buttons lead.
#include "engine/backends/Backends.h"
#include "game/flow/GameSummary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "TempDir.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/NullAudio.h"
#include "engine/audio/Register.h"
#include "engine/input/Register.h"
#include "engine/input/ScriptedInput.h"
#include "engine/io/ContentLibrary.h"
#include "engine/io/ShippedContent.h"
#include "engine/physics/Register.h"
#include "engine/render/NullRenderer.h"
#include "engine/render/Register.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Engine.h"
#include "engine/services/Analytics.h"
#include "engine/services/Haptics.h"
#include "engine/services/Log.h"
#include "engine/services/Paths.h"
#include "engine/services/Register.h"
#include "engine/store/PreferenceStore.h"
#include "engine/ui/Register.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiText.h"
#include "game/Register.h"
#include "game/core/sphereControl.h"
#include "game/core/UiSounds.h"
#include "game/flow/ParTimes.h"
#include "game/flow/SaveProblemNotice.h"
#include "game/menu/InGameMusicScript.h"
#include "game/persistence/RunOutcome.h"
#include "game/persistence/SaveProblems.h"
#include "game/persistence/Saver.h"

using tovrel::Color;
using tovrel::Object;
using tovrel::UiText;

namespace {

constexpr float kFrame = 1.0f / 60.0f;
const Color kGreen{0, 1, 0, 1};
const Color kRed{1, 0, 0, 1};
// The next button's image uses this paler green, while the outcome text uses the opaque one; the
// comparisons include alpha, so the two are not interchangeable.
const Color kButtonGreen{0, 1, 0, 0.8f};
// What the scene shows before the summary writes anything.
const char* kSceneText = "scene text";

// Used only in failure messages, to show which channel differs.
std::string colorText(Color c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " +
           std::to_string(c.a) + ")";
}

// Returns an empty list when the file does not exist, and leaves the file where it is. A test that
// wants to count only new events has to remove the file first.
std::vector<std::string> readLines(const std::filesystem::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The summary's objects as a level scene holds them.
struct SummaryObjects {
    // These point into the level scene built last. Each load of a level scene calls build() again
    // and replaces them, so a test that keeps using ui after a switch is talking to the new
    // scene's summary.
    GameSummary* summary = nullptr;
    Object* allUI = nullptr;
    UiText* level = nullptr;
    UiText* outcome = nullptr;
    UiText* thisTime = nullptr;
    UiText* thisLabel = nullptr;
    UiText* best = nullptr;
    UiText* bestLabel = nullptr;
    Object* nextButton = nullptr;
    tovrel::UiImage* nextImage = nullptr;
    UiText* par = nullptr;

    // Creates a panel with the texts and the next button, then hands them to the summary as its
    // references. bestBadge is left unset; the badge test creates its own.
    void build(tovrel::Engine& e) {
        Object& root = e.createObject("Summary");
        summary = &root.addComponent<GameSummary>();
        allUI = &e.createObject("Panel", &root);
        // Makes one text child of the panel and returns its component. The grey is neither of the
        // outcome colours, so a colour that the summary fails to write shows up in the checks.
        auto text = [&](const char* name, const char* label) {
            Object& o = e.createObject(name, allUI);
            UiText& t = o.addComponent<UiText>();
            t.text = label;
            t.color = Color(0.5f, 0.5f, 0.5f, 1);
            return &t;
        };
        level = text("LevelText", kSceneText);
        outcome = text("OutcomeText", kSceneText);
        thisTime = text("ThisTimeText", kSceneText);
        // The two labels begin with the wording for times; after a run scored by distance they
        // must read "Your Score" and "Best Score".
        thisLabel = text("ThisTimeLabel", "Your Time");
        best = text("BestTimeText", kSceneText);
        bestLabel = text("BestTimeLabel", "Best Time");
        nextButton = &e.createObject("NextLevelButton", allUI);
        nextImage = &nextButton->addComponent<tovrel::UiImage>();
        nextImage->color = Color(1, 1, 1, 1);
        nextButton->addComponent<tovrel::UiButton>();
        par = text("ParText", kSceneText);

        summary->allUI = allUI;
        summary->levelText = level->objectPtr();
        summary->completedOrFailedText = outcome->objectPtr();
        summary->thisTimeText = thisTime->objectPtr();
        summary->thisTimeString = thisLabel->objectPtr();
        summary->bestTimeText = best->objectPtr();
        summary->bestTimeString = bestLabel->objectPtr();
        summary->nextLevelButton = nextButton;
        summary->parText = par->objectPtr();
        allUI->setActive(true);  // the summary hides it itself
    }
};

struct Songs {
    tovrel::AudioClipPtr menu = tovrel::AudioClip::silent("menu", 300);
    tovrel::AudioClipPtr normal1 = tovrel::AudioClip::silent("normal1", 100);
    tovrel::AudioClipPtr normal2 = tovrel::AudioClip::silent("normal2", 200);
    tovrel::AudioClipPtr zg1 = tovrel::AudioClip::silent("zg1", 70);
    tovrel::AudioClipPtr zg2 = tovrel::AudioClip::silent("zg2", 80);
};

// Each test starts with an empty store, its own event file, recorded haptics and an engine without
// scenes. The test then chooses its scenes through addScenes() or registers shipped ones.
class SummaryTest : public ::testing::Test {
protected:
    // The services come first and the engine after them; resetSharedState() is called last, before
    // any scene is loaded.
    void SetUp() override {
        tovrel::log::setStderr(false);
        store.emplace();
        haptics = tovrel::Haptics::record();
        events = dir.path() / "events.jsonl";
        tovrel::Analytics::setFile(events);
        engine = std::make_unique<tovrel::Engine>();
        tovrel::installHeadlessBackends(*engine);
        resetSharedState();
    }
    // Drops the engine before the services it was created under, then restores the global settings
    // for the tests that follow.
    void TearDown() override {
        engine.reset();
        tovrel::Analytics::setFile({});
        tovrel::Haptics::setBackend(nullptr);
        store.reset();
        tovrel::log::setStderr(true);
    }

    // Level scenes of both kinds, each with a summary; the menu with the music player.
    void addScenes(bool withMenu = true) {
        // The gaps in this list are part of the tests: there is no Level7, so level 6 has no next
        // one, and level 4 exists only as a zero-gravity scene, which makes the kind change after
        // level 3.
        for (const char* name : {"Level0", "Level1", "Level3", "ZGLevel4", "Level5", "Level6", "Level28", "Level29", "Bars", "Wave"})
            engine->scenes().add(name, [this](tovrel::Engine& e, tovrel::Scene&) { ui.build(e); });
        // Leaving the menu out means both that no music player is ever created and that the menu
        // button has no scene of its own to go to.
        if (withMenu)
            engine->scenes().add("GoodMenu", [this](tovrel::Engine& e, tovrel::Scene&) {
                Object& o = e.createObject("InGameMusic");
                o.tag = InGameMusicScript::TAG;
                o.addComponent<tovrel::AudioSource>();
                auto& m = o.addComponent<InGameMusicScript>();
                m.menuMusic = songs.menu;
                m.normalLevelSong1 = songs.normal1;
                m.normalLevelSong2 = songs.normal2;
                m.zgLevelSong1 = songs.zg1;
                m.zgLevelSong2 = songs.zg2;
            });
    }
    // Into a level scene, its first frame run; through the menu when `music`, so the player exists.
    void enter(const std::string& scene, bool music = true) {
        // The player is created in the menu scene and is still there in the level entered next,
        // which is why the menu needs to be loaded first.
        if (music) {
            ASSERT_TRUE(engine->loadSceneNow("GoodMenu"));
            engine->frame(kFrame);
        }
        ASSERT_TRUE(engine->loadSceneNow(scene));
        engine->frame(kFrame);
    }
    // Gives the full name, digit included, because the music tests must tell the two songs of a
    // kind apart. Without a player, a source or a clip it is empty.
    std::string song() {
        InGameMusicScript* m = InGameMusicScript::singleton();
        return m && m->audioSource() && m->audioSource()->clip ? m->audioSource()->clip->name() : "";
    }

    TestTempDir dir{"summary"};
    std::filesystem::path events;
    std::optional<tovrel::PreferenceStore::ScopedGlobal> store;
    std::shared_ptr<tovrel::RecordingHaptics> haptics;
    std::unique_ptr<tovrel::Engine> engine;
    SummaryObjects ui;
    Songs songs;
};

// One table runs through the text, colour, counter, stored best, run outcome and event of a single
// showSummary() call. Each row starts from its own stored state.
TEST_F(SummaryTest, ShowsTitleOutcomeScoresAndStoresTheResult) {
    struct Case {
        const char* what;
        std::int32_t level;
        bool completed;
        float score;
        bool scoreIsTime;
        // The best already in the store before the run; empty means there is none.
        std::optional<float> storedBest;
        int failedBefore;
        // expected
        const char* title;
        const char* outcome;
        Color outcomeColor;
        bool nextShown;
        const char* thisTime;
        const char* best;
        const char* thisLabel;
        const char* bestLabel;
        int failedAfter;
        std::optional<float> bestAfter;
    };
    // Times drop their fraction, so 83.5 s reads "01:23" and 65.9 s "01:05", while distances are
    // rounded, 57.26 to "57.3". On numbered levels the lower time is the best, in free play the
    // higher score. A completion sets the failure count to 0 and a failed numbered run adds one, 2
    // to 3, but a free-play run leaves it alone, 5 to 5. The next button depends on whether a next
    // scene exists, not on the outcome.
    const Case cases[] = {
        {"first completion", 4, true, 83.5f, true, {}, 3, "LEVEL 5", "COMPLETED", kGreen, true, "01:23", "01:23",
         "Your Time", "Best Time", 0, 83.5f},
        {"slower than the best", 4, true, 90, true, 70.0f, 0, "LEVEL 5", "COMPLETED", kGreen, true, "01:30", "01:10",
         "Your Time", "Best Time", 0, 70.0f},
        {"faster than the best", 4, true, 65.9f, true, 70.0f, 1, "LEVEL 5", "COMPLETED", kGreen, true, "01:05", "01:05",
         "Your Time", "Best Time", 0, 65.9f},
        {"failed, no best", 4, false, 12, true, {}, 2, "LEVEL 5", "FAILED", kRed, true, "--:--", "--:--", "Your Time",
         "Best Time", 3, {}},
        {"failed, with a best", 4, false, 12, true, 70.0f, 0, "LEVEL 5", "FAILED", kRed, true, "--:--", "01:10",
         "Your Time", "Best Time", 1, 70.0f},
        {"tutorial completed", 0, true, 5, true, {}, 0, "LEVEL 1", "COMPLETED", kGreen, true, "00:05", "00:05",
         "Your Time", "Best Time", 0, 5.0f},
        {"last level completed", 29, true, 61, true, {}, 4, "LEVEL 30", "WOW, CONGRATULATIONS!", kGreen, false, "01:01",
         "01:01", "Your Time", "Best Time", 0, 61.0f},
        {"last level failed", 29, false, 61, true, {}, 4, "LEVEL 30", "FAILED", kRed, false, "--:--", "--:--",
         "Your Time", "Best Time", 5, {}},
        {"level before the last", 28, true, 30, true, {}, 0, "LEVEL 29", "COMPLETED", kGreen, true, "00:30", "00:30",
         "Your Time", "Best Time", 0, 30.0f},
        // A build without the next level's scene offers no button that leads nowhere.
        {"next level not shipped", 6, true, 30, true, {}, 0, "LEVEL 7", "COMPLETED", kGreen, false, "00:30", "00:30",
         "Your Time", "Best Time", 0, 30.0f},
        {"bars by distance", -2, false, 57.26f, false, {}, 5, "BARS FREE PLAY", "FINISHED", kRed, false, "57.3", "57.3",
         "Your Score", "Best Score", 5, 57.26f},
        {"bars below its best", -2, false, 40, false, 100.0f, 0, "BARS FREE PLAY", "FINISHED", kRed, false, "40.0",
         "100.0", "Your Score", "Best Score", 0, 100.0f},
        {"bars first run at distance 0", -2, false, 0, false, {}, 0, "BARS FREE PLAY", "FINISHED", kRed, false, "----",
         kSceneText, "Your Score", "Best Score", 0, 0.0f},
        // A free-play run ended by a red contact arrives as a time; higher still beats lower.
        {"wave by time over a lower best", -1, false, 75, true, 60.0f, 0, "WAVE FREE PLAY", "FINISHED", kRed, false,
         "01:15", "01:15", "Your Time", "Best Time", 0, 75.0f},
        {"wave by time under a higher best", -1, false, 50, true, 60.0f, 0, "WAVE FREE PLAY", "FINISHED", kRed, false,
         "00:50", "01:00", "Your Time", "Best Time", 0, 60.0f},
    };
    addScenes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The old store is closed before the new one opens, so bests, counters and completions of
        // one row cannot reach the next.
        store.reset();
        store.emplace();
        std::filesystem::remove(events);
        // Written straight under its key and not through SaveLevelStats(), so that the level has a
        // best time without being marked as completed. The row "failed, with a best" relies on
        // that.
        if (c.storedBest) tovrel::PreferenceStore::global().setFloat(Saver::bestTimeKey(c.level), *c.storedBest);
        Saver::saveNumberOfFailedAttemptsForLevel(c.level, c.failedBefore);
        // The scene only provides the objects; the level that counts is the one passed to
        // showSummary(), so two scenes serve the whole table. Loading anew also brings the panel
        // back to its hidden state.
        enter(c.level >= 0 ? "Level3" : "Bars", false);
        // Reset by hand because the flag is static and the row before left it true, which would
        // make the check below pass without the summary doing anything.
        sphereControl::ignoreInput = false;
        ASSERT_FALSE(ui.allUI->activeSelf()) << "hidden until the level ends";

        ui.summary->showSummary(c.level, c.completed, c.score, c.scoreIsTime);

        EXPECT_TRUE(ui.allUI->activeSelf());
        EXPECT_TRUE(sphereControl::ignoreInput);
        EXPECT_EQ(GameSummary::completed, c.completed);
        EXPECT_EQ(ui.level->text, c.title);
        EXPECT_EQ(ui.outcome->text, c.outcome);
        EXPECT_EQ(ui.outcome->color, c.outcomeColor) << colorText(ui.outcome->color);
        EXPECT_EQ(ui.nextButton->activeSelf(), c.nextShown);
        // The colour is checked for numbered levels even where the button is hidden, as after
        // level 29. Free-play rows make no statement about it.
        if (c.level >= 0) {
            EXPECT_EQ(ui.nextImage->color, kButtonGreen) << colorText(ui.nextImage->color);
        }
        EXPECT_EQ(ui.thisTime->text, c.thisTime);
        EXPECT_EQ(ui.best->text, c.best);
        EXPECT_EQ(ui.thisLabel->text, c.thisLabel);
        EXPECT_EQ(ui.bestLabel->text, c.bestLabel);
        EXPECT_EQ(Saver::getNumberOfFailedAttemptsForLevel(c.level), c.failedAfter);
        // Whether a best exists is checked apart from its value, since a first run at distance 0
        // stores a real best of 0.
        EXPECT_EQ(Saver::hasBestTimeForLevel(c.level), c.bestAfter.has_value());
        if (c.bestAfter) {
            EXPECT_FLOAT_EQ(Saver::getBestTimeForLevel(c.level), *c.bestAfter);
        }
        EXPECT_EQ(Saver::levelIsCompleted(c.level), c.completed);

        // The outcome of the last run is kept outside the scene. It has to carry the arguments
        // exactly as passed, together with the number of the frame in which the run ended.
        const RunOutcome& run = RunOutcome::last();
        EXPECT_TRUE(run.ended);
        EXPECT_EQ(run.completed, c.completed);
        EXPECT_EQ(run.level, c.level);
        EXPECT_FLOAT_EQ(run.score, c.score);
        EXPECT_EQ(run.scoreIsTime, c.scoreIsTime);
        EXPECT_EQ(run.frame, engine->frameCount());

        const auto lines = readLines(events);
        // One call writes one event, whatever the outcome. The comma in the search text below ends
        // the number, so level 2 cannot match 29.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("\"event\":\"level_end\",\"level\":" + std::to_string(c.level) + ","), std::string::npos)
            << lines[0];
    }
}

TEST_F(SummaryTest, FailuresCountUntilACompletionAndReRenderRepeatsEveryEffect) {
    addScenes();
    enter("Level3", false);
    // The same summary is shown again and again without a reload, and each failed call counts
    // once: 1, 2, 3.
    for (int i = 1; i <= 3; ++i) {
        ui.summary->showSummary(3, false, 10, true);
        EXPECT_EQ(Saver::getNumberOfFailedAttemptsForLevel(3), i);
    }
    // Every effect again, with the arguments of the last call.
    ui.summary->reRenderGameSummary();
    // Rendering again is a full repeat and not a mere redraw, so the failure is counted a fourth
    // time and summaryCalls rises with it.
    EXPECT_EQ(Saver::getNumberOfFailedAttemptsForLevel(3), 4);
    EXPECT_EQ(ui.summary->summaryCalls, 4);
    EXPECT_FALSE(Saver::hasBestTimeForLevel(3));

    ui.summary->showSummary(3, true, 42, true);
    EXPECT_EQ(Saver::getNumberOfFailedAttemptsForLevel(3), 0);
    EXPECT_FLOAT_EQ(Saver::getBestTimeForLevel(3), 42);
    // Overwritten so that the check below proves the text was written again and not just left over
    // from the first call.
    ui.best->text = "cleared";
    ui.summary->reRenderGameSummary();
    EXPECT_EQ(ui.outcome->text, "COMPLETED");
    EXPECT_EQ(ui.best->text, "00:42");
    // Three failures, their repeat, the completion and its repeat make six events.
    EXPECT_EQ(readLines(events).size(), 6u);
    // Other levels' counters are their own.
    EXPECT_EQ(Saver::getNumberOfFailedAttemptsForLevel(4), 0);
}

TEST_F(SummaryTest, AFailedAnalyticsWriteIsLoggedAndTheSummaryStillShows) {
    addScenes();
    enter("Level3", false);
    tovrel::Analytics::setFile(dir.path());  // a folder: the event cannot be appended
    tovrel::log::startCapture();
    ui.summary->showSummary(3, true, 20, true);
    const auto lines = tovrel::log::stopCapture();
    // Just the failed write is reported. The text and the stored completion checked next must come
    // out as if the event had been written.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("could not be written"), std::string::npos) << lines[0];
    EXPECT_EQ(ui.best->text, "00:20");
    EXPECT_TRUE(Saver::levelIsCompleted(3));
}

// Progress that cannot be saved, or a save set aside, is said on the summary's screen, each cause
// once a launch: a damaged save at the first summary, a read-only one at the next, nothing after.
TEST_F(SummaryTest, ASaveProblemIsToldOnScreenOncePerCause) {
    // The record of causes already told is static and would carry over from an earlier test, so it
    // is cleared here and once more at the end.
    SaveProblemNotice::told() = 0;
    addScenes();
    // Looks the notice up from the scene's roots on each call and gives an empty text when there
    // is none, so "nothing shown" and "wrong text" can be checked alike.
    auto notice = [this]() -> std::string {
        tovrel::Object* root = engine->findRoot(SaveProblemNotice::OBJECT_NAME);
        tovrel::Object* text = root ? root->findPath("Panel/Text") : nullptr;
        return text ? text->getComponent<tovrel::UiText>()->text : std::string();
    };
    const std::filesystem::path file = dir.path() / "prefs.sqlite";
    // Five thousand letters are no SQLite database, so opening the store on this file meets a
    // damaged save, sets it aside and starts a fresh one.
    std::ofstream(file) << std::string(5000, 'g');
    store.reset();
    store.emplace(file);
    enter("Level3", false);
    EXPECT_EQ(notice(), "");
    ui.summary->showSummary(3, false, 20, true);
    EXPECT_EQ(notice(), SaveProblems::SET_ASIDE_TEXT);

    // The reload clears the old notice off the screen while the store stays open, so the same
    // problem could be told again; the record of told causes is what prevents it.
    enter("Level3", false);
    ui.summary->showSummary(3, true, 20, true);
    EXPECT_EQ(notice(), "") << "told once a launch";

    store.reset();
    std::filesystem::remove(file.string() + "-wal");  // the fresh store's own, closed
    // SQLite needs a file of this name for its write-ahead log. A folder in its place stops it
    // from writing, and the store comes up read-only. A leftover log has to be removed first, as a
    // folder cannot be created over a file.
    std::filesystem::create_directory(file.string() + "-wal");
    store.emplace(file);
    enter("Level3", false);
    ui.summary->showSummary(3, true, 18, true);
    EXPECT_EQ(notice(), SaveProblems::READ_ONLY_TEXT) << "a new cause, and only it";
    SaveProblemNotice::told() = 0;
}

TEST_F(SummaryTest, WorksWithoutAnyOfItsSceneObjects) {
    addScenes();
    enter("Level3", false);
    // None of the references is set on this one. Blocking the input, storing the completion and
    // remembering the call must not depend on there being anything to draw on.
    GameSummary& bare = engine->createObject("Bare").addComponent<GameSummary>();
    bare.showSummary(29, true, 3, true);
    EXPECT_TRUE(sphereControl::ignoreInput);
    EXPECT_TRUE(Saver::levelIsCompleted(29));
    EXPECT_EQ(bare.lastCall.level, 29);
}

// As a float 0.35 is about 0.34999999. Read to seven digits that is 0.35, and the half goes away
// from zero to "0.4", while 0.34999 stays below it and gives "0.3". -0.04 becomes "0.0" without a
// minus sign, and infinity or NaN gives dashes.
TEST(SummaryScore, DistancesShowOneDecimalHalvesAwayFromZero) {
    struct Case {
        float score;
        const char* shown;
    };
    // Halves are those of the score as it reads (7 significant digits): 0.35f and 12.45f lie just
    // below their halves as floats and still round up.
    for (const Case& c : {Case{57.26f, "57.3"}, Case{0.25f, "0.3"}, Case{0.35f, "0.4"}, Case{12.45f, "12.5"},
                          Case{-0.35f, "-0.4"}, Case{0.34999f, "0.3"}, Case{0.04999f, "0.0"}, Case{2, "2.0"},
                          Case{99.95f, "100.0"}, Case{1234567.0f, "1234567.0"},
                          Case{0, "0.0"}, Case{-0.04f, "0.0"}, Case{-1.25f, "-1.3"}, Case{1234.56f, "1234.6"},
                          Case{std::numeric_limits<float>::infinity(), "----"},
                          Case{std::numeric_limits<float>::quiet_NaN(), "----"}})
        EXPECT_EQ(GameSummary::formatScore(c.score), c.shown) << c.score;
}

TEST_F(SummaryTest, RepeatAndMenuButtons) {
    addScenes();
    enter("Level5", false);
    ui.summary->showSummary(5, false, 3, true);
    // Drops whatever has been played up to here, so the list checked below holds the button
    // presses alone.
    haptics->clear();

    ui.summary->repeatLevel();
    EXPECT_EQ(engine->pendingSceneLoad(), "Level5");
    // The switch builds the scene again and with it ui, so goToMenu() below is called on the new
    // scene's summary.
    engine->frame(kFrame);
    EXPECT_EQ(engine->activeSceneName(), "Level5");
    EXPECT_FALSE(ui.allUI->activeSelf()) << "the repeated level starts with the summary hidden";

    ui.summary->goToMenu();
    EXPECT_EQ(engine->pendingSceneLoad(), "GoodMenu");
    // One entry for repeating and one for the menu.
    EXPECT_EQ(haptics->played, (std::vector<tovrel::HapticType>{tovrel::HapticType::Selection, tovrel::HapticType::Selection}));

    // Takes effect at the next press, with no reload needed.
    Saver::saveVibrationsEnabled(false);
    haptics->clear();
    ui.summary->repeatLevel();
    EXPECT_TRUE(haptics->played.empty());
}

TEST_F(SummaryTest, MenuButtonWithoutAMenuSceneLeadsToTheFirstLevel) {
    addScenes(false);
    enter("Level5", false);
    tovrel::log::startCapture();
    // GoodMenu is not registered in this test. The button must still lead somewhere, so Level1 is
    // requested instead, and one log line names the scene that was not found.
    ui.summary->goToMenu();
    const auto lines = tovrel::log::stopCapture();
    EXPECT_EQ(engine->pendingSceneLoad(), "Level1");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("GoodMenu"), std::string::npos) << lines[0];
}

TEST_F(SummaryTest, NextLevelStartsNewMusicOnlyWhenTheKindChanges) {
    addScenes();
    // Level 3 is normal and level 4 zero-gravity: the zero-gravity pair starts.
    enter("Level3");
    // Starts one of the two normal songs. Which one is left open, so the check below accepts
    // either.
    InGameMusicScript::singleton()->PlayLevelsMusic();
    const std::string normalSong = song();
    ASSERT_TRUE(normalSong == "normal1" || normalSong == "normal2") << normalSong;
    ui.summary->showSummary(3, true, 30, true);
    // The pause menu left the music paused; going on resumes it.
    InGameMusicScript::singleton()->PauseMusic();
    // Removes the level_end event of the summary just shown, leaving only the level_start of the
    // next level to be counted.
    std::filesystem::remove(events);
    haptics->clear();

    ui.summary->nextLevel();
    // Level 3 is followed by number 4, and only its zero-gravity scene is registered.
    EXPECT_EQ(engine->pendingSceneLoad(), "ZGLevel4");
    EXPECT_TRUE(song() == "zg1" || song() == "zg2") << song();
    EXPECT_TRUE(InGameMusicScript::singleton()->audioSource()->isPlaying());
    // The summary's own haptic, then the level loading's.
    EXPECT_EQ(haptics->played.size(), 2u);
    const auto lines = readLines(events);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("\"event\":\"level_start\",\"level\":4,"), std::string::npos) << lines[0];
    engine->frame(kFrame);
    EXPECT_EQ(engine->activeSceneName(), "ZGLevel4");

    // Level 5 and level 6 are both normal: the song that plays goes on.
    ASSERT_TRUE(engine->loadSceneNow("Level5"));
    engine->frame(kFrame);
    // Brings back a normal song after the zero-gravity one, so that going from level 5 to level 6
    // stays within one kind.
    InGameMusicScript::singleton()->PlayLevelsMusic();
    const std::string playing = song();
    // The name alone would not reveal a song started over. Voice and position are kept as well,
    // since a restart would take a new voice or fall back to the beginning.
    const int voice = InGameMusicScript::singleton()->audioSource()->voice();
    const float position = InGameMusicScript::singleton()->audioSource()->time();
    ui.summary->showSummary(5, true, 30, true);
    ui.summary->nextLevel();
    EXPECT_EQ(engine->pendingSceneLoad(), "Level6");
    EXPECT_EQ(song(), playing);
    EXPECT_EQ(InGameMusicScript::singleton()->audioSource()->voice(), voice);
    EXPECT_GE(InGameMusicScript::singleton()->audioSource()->time(), position);
    EXPECT_TRUE(InGameMusicScript::singleton()->audioSource()->isPlaying());
}

// Without the menu there is no player, so nextLevel() finds no music to change and must still
// request the scene.
TEST_F(SummaryTest, NextLevelWithoutMusicStillLoads) {
    addScenes(false);
    enter("Level0", false);
    ui.summary->showSummary(0, true, 8, true);
    ui.summary->nextLevel();
    EXPECT_EQ(engine->pendingSceneLoad(), "Level1");
}

// The shipped overlay: every reference resolves, it starts hidden, and its buttons call the
// summary by name.
// The par comes from the level's stored data beside its solution; a run at or under it earns the
// medal, and only a numbered scene's own name ever becomes part of the path read.
TEST_F(SummaryTest, ParLineAndMedalComeFromTheStoredPar) {
    // A small content folder takes the place of the shipped one, so the pars here do not depend on
    // the game's real data.
    TestTempDir content{"summary-content"};
    std::filesystem::create_directories(content.path() / "solutions" / "outcomes");
    std::ofstream(content.path() / "solutions" / "outcomes" / "Level5.json") << R"({"scene": "Level5", "parTime": 20})";
    // The par is a string instead of a number. It has to count as no par at all, with the line
    // hidden.
    std::ofstream(content.path() / "solutions" / "outcomes" / "ZGLevel4.json") << R"({"scene": "ZGLevel4", "parTime": "x"})";
    std::ofstream(content.path() / "Level5.json") << R"({"parTime": 20})";
    ::setenv("TOVREL_CONTENT_DIR", content.path().c_str(), 1);
    // Pars are cached once read, so the cache is emptied after the folder has changed; otherwise a
    // par read earlier could still be used.
    ParTimes::clearCache();
    addScenes();
    enter("Level5");

    struct Case {
        const char* what;
        std::int32_t level;
        bool completed;
        float score;
        bool scoreIsTime;
        bool shown;
        const char* text;
    };
    // The star text is earned by a completed run of at most 20 s, the exact 20.0 included. At 20.5
    // s, or after a failure at 3 s, the plain par is shown. The line shows beside a new best here
    // because this summary has no badge.
    const Case cases[] = {
        {"under par", 5, true, 19.5f, true, true, "\u2605 PAR 00:20 \u2605"},
        {"exactly at par", 5, true, 20.0f, true, true, "\u2605 PAR 00:20 \u2605"},
        {"over par", 5, true, 20.5f, true, true, "PAR 00:20"},
        {"failed under the par time", 5, false, 3.0f, true, true, "PAR 00:20"},
        {"no stored data", 6, true, 1.0f, true, false, nullptr},
        {"unreadable par", 4, true, 1.0f, true, false, nullptr},
        {"free play", -2, false, 57.0f, false, false, nullptr},
    };
    // The rows share one store, so the best time of 19.5 s from the first row outlives the slower
    // ones and is what the medal check below relies on.
    for (const Case& c : cases) {
        ui.summary->showSummary(c.level, c.completed, c.score, c.scoreIsTime);
        EXPECT_EQ(ui.par->objectPtr()->activeSelf(), c.shown) << c.what;
        if (c.text) {
            EXPECT_EQ(ui.par->text, c.text) << c.what;
        }
    }
    // The best stored above (19.5 s) is at par: the selector's medal.
    EXPECT_TRUE(ParTimes::hasMedal(5));
    // Level 6 was completed in 1 s above, but without a stored par no time earns a medal.
    EXPECT_FALSE(ParTimes::hasMedal(6));
    // Refused are a leading zero, a path, a number past the last level, a negative one, a
    // free-play name, a missing number and a lower-case spelling.
    for (const char* name : {"Level05", "../Level5", "Level30", "Level-1", "Bars", "Level", "level5"})
        EXPECT_FALSE(ParTimes::forScene(name)) << name;
    EXPECT_EQ(ParTimes::forScene("Level5"), 20.0f);

    ::unsetenv("TOVREL_CONTENT_DIR");
    // Empties the cache together with the variable, so that later tests do not go on using the par
    // of 20 s.
    ParTimes::clearCache();
}

TEST_F(SummaryTest, ShippedPrefabIsWiredToTheSummary) {
    // The prefab file names its component types, so they have to be registered before a scene that
    // uses it can be built.
    registerAllComponents();
    TestTempDir content{"summary-content"};
    std::filesystem::copy(tovrel::paths::contentDir() / "prefabs", content.path() / "prefabs");
    std::filesystem::create_directories(content.path() / "scenes");
    // Three levels are enough: the one entered, the one after it, and Level1, to which the menu
    // button falls back because no GoodMenu is registered.
    for (const char* name : {"Level1", "Level7", "Level8"})
        std::ofstream(content.path() / "scenes" / (std::string(name) + ".json"))
            << R"({"format": 1, "objects": [{"prefab": "Summary"}]})";
    const auto report = tovrel::registerShippedScenes(*engine, std::make_shared<tovrel::ContentLibrary>(content.path()));
    // Stops at the first registration error and prints it, rather than letting the lookups below
    // fail without a cause.
    ASSERT_TRUE(report.errors.empty()) << report.errors.front();
    ASSERT_TRUE(engine->loadSceneNow("Level7"));
    engine->frame(kFrame);

    Object* root = engine->findPath("Summary");
    ASSERT_NE(root, nullptr);
    GameSummary* summary = root->getComponent<GameSummary>();
    ASSERT_NE(summary, nullptr);
    // An unresolved reference in the prefab would give an empty handle here; the checks after this
    // dereference them.
    for (const auto* h : {&summary->allUI, &summary->levelText, &summary->completedOrFailedText, &summary->thisTimeText,
                          &summary->thisTimeString, &summary->bestTimeText, &summary->bestTimeString,
                          &summary->nextLevelButton, &summary->parText})
        ASSERT_TRUE(*h);
    EXPECT_FALSE(summary->allUI->activeInHierarchy());

    // Level 7 counted from 0 is titled "LEVEL 8", and 83.5 s reads "01:23".
    summary->showSummary(7, true, 83.5f, true);
    EXPECT_TRUE(summary->allUI->activeInHierarchy());
    EXPECT_EQ(summary->levelText->getComponent<UiText>()->text, "LEVEL 8");
    EXPECT_EQ(summary->thisTimeText->getComponent<UiText>()->text, "01:23");
    EXPECT_EQ(summary->thisTimeString->getComponent<UiText>()->text, "Your Time");

    struct Press {
        const char* button;
        const char* loads;
    };
    // All three buttons are pressed without a frame in between, so each click replaces the load
    // requested by the one before.
    for (const Press& p : {Press{"Panel/RepeatButton", "Level7"}, Press{"Panel/NextLevelButton", "Level8"},
                           Press{"Panel/MenuButton", "Level1"}}) {
        Object* b = engine->findPath(std::string("Summary/") + p.button);
        ASSERT_NE(b, nullptr) << p.button;
        // Goes through the click handler set up in the prefab, so a wrong object or method name
        // there shows as a missing load.
        b->getComponent<tovrel::UiButton>()->click();
        EXPECT_EQ(engine->pendingSceneLoad(), p.loads) << p.button;
    }
}

}  // namespace

namespace {

// The shipped overlay in a level scene of its own, for tests that look at its layout.
struct ShippedSummary {
    TestTempDir content{"summary-shipped"};
    GameSummary* summary = nullptr;

    // Puts a copy of the shipped prefabs beside minimal scenes that contain only the summary. It
    // returns a bool, so it cannot use ASSERT, which needs a void function; it reports the error
    // itself, and the caller asserts the result.
    bool load(tovrel::Engine& e, const std::string& scene) {
        std::filesystem::copy(tovrel::paths::contentDir() / "prefabs", content.path() / "prefabs",
                              std::filesystem::copy_options::recursive);
        std::filesystem::create_directories(content.path() / "scenes");
        // Level5 and Level6 let levels 4 and 5 have a next one, Level29 is the last level, and
        // Level1 is where the menu button goes without a menu scene.
        for (const char* name : {"Level1", "Level5", "Level6", "Level29", "Bars"})
            std::ofstream(content.path() / "scenes" / (std::string(name) + ".json"))
                << R"({"format": 1, "objects": [{"prefab": "Summary"}]})";
        const auto report = tovrel::registerShippedScenes(e, std::make_shared<tovrel::ContentLibrary>(content.path()));
        if (!report.errors.empty()) {
            ADD_FAILURE() << report.errors.front();
            return false;
        }
        if (!e.loadSceneNow(scene)) return false;
        e.frame(kFrame);
        summary = e.findPath("Summary")->getComponent<GameSummary>();
        return summary != nullptr;
    }
    // Asks for activity in the whole hierarchy, so a button that is switched on inside a hidden
    // panel counts as not shown. A path that does not exist gives false.
    static bool shown(tovrel::Engine& e, const char* path) {
        Object* o = e.findPath(std::string("Summary/") + path);
        return o && o->activeInHierarchy();
    }
    // The position by which the summary places a button in its slot. The object must exist and
    // have a UiRect, as neither is checked.
    static float x(tovrel::Engine& e, const char* path) {
        return e.findPath(std::string("Summary/") + path)->getComponent<tovrel::UiRect>()->anchoredPosition.x;
    }
};

}  // namespace

// Repeat, the way on and menu keep their slots whatever the outcome: the primary action is
// highlighted where it stands; without a way on, repeat and menu close up around the middle.
TEST_F(SummaryTest, ButtonsKeepTheirSlotsAndThePrimaryIsHighlighted) {
    registerAllComponents();
    ShippedSummary shipped;
    ASSERT_TRUE(shipped.load(*engine, "Level5"));
    // L, M and R are the three fixed slots. P is the distance from the middle at which repeat and
    // menu stand, at -P and P, when the middle slot is empty.
    constexpr float L = GameSummary::SLOT_LEFT, M = GameSummary::SLOT_MIDDLE, R = GameSummary::SLOT_RIGHT,
                    P = GameSummary::PAIR_OFFSET;
    struct Case {
        const char* what;
        std::int32_t level;
        bool completed;
        // The way to the closing screen stays open after a failed last level if it was completed
        // before, so that earlier completion is part of the case.
        bool level29DoneBefore;
        // expected
        bool next, closing;
        float repeatX, menuX;
        GameSummary::Primary primary;
    };
    using Primary = GameSummary::Primary;
    // The middle slot is filled by the next button or the closing button. Where neither applies,
    // in free play and for a last level never completed, the other two move together. A failure
    // highlights repeat even while a way on is offered.
    const Case cases[] = {
        {"completed", 4, true, false, true, false, L, R, Primary::Next},
        {"failed", 4, false, false, true, false, L, R, Primary::Repeat},
        {"completed again after a failure", 4, true, false, true, false, L, R, Primary::Next},
        {"free play", -2, false, false, false, false, -P, P, Primary::Repeat},
        {"last level completed", 29, true, false, false, true, L, R, Primary::Closing},
        {"last level failed, never completed", 29, false, false, false, false, -P, P, Primary::Repeat},
        {"last level failed, completed before", 29, false, true, false, true, L, R, Primary::Repeat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new store for each row, or the completion of level 29 in one row would bring the
        // closing button into the row that expects it never completed.
        store.reset();
        store.emplace();
        if (c.level29DoneBefore) Saver::SaveLevelStats(LevelStats{29, true, 70});
        // One loaded summary serves the whole table, so the rows also show that buttons moved
        // together in one call return to their slots in a later one.
        shipped.summary->showSummary(c.level, c.completed, 50, c.level >= 0);
        EXPECT_EQ(ShippedSummary::shown(*engine, "Panel/NextLevelButton"), c.next);
        EXPECT_EQ(ShippedSummary::shown(*engine, "Panel/ClosingButton"), c.closing);
        EXPECT_TRUE(ShippedSummary::shown(*engine, "Panel/RepeatButton"));
        EXPECT_TRUE(ShippedSummary::shown(*engine, "Panel/MenuButton"));
        EXPECT_EQ(ShippedSummary::x(*engine, "Panel/RepeatButton"), c.repeatX);
        EXPECT_EQ(ShippedSummary::x(*engine, "Panel/MenuButton"), c.menuX);
        // A hidden button's position is of no interest, so the middle slot is checked only for the
        // button that is shown.
        if (c.next) {
            EXPECT_EQ(ShippedSummary::x(*engine, "Panel/NextLevelButton"), M);
        }
        if (c.closing) {
            EXPECT_EQ(ShippedSummary::x(*engine, "Panel/ClosingButton"), M);
        }
        EXPECT_EQ(shipped.summary->primary(), c.primary);
        // The highlight is compared with the button that primary() names, so it has to follow the
        // button rather than stay at a fixed place.
        const char* primaryPath = c.primary == Primary::Next      ? "Panel/NextLevelButton"
                                  : c.primary == Primary::Closing ? "Panel/ClosingButton"
                                                                  : "Panel/RepeatButton";
        EXPECT_TRUE(ShippedSummary::shown(*engine, "Panel/PrimaryHighlight"));
        EXPECT_EQ(ShippedSummary::x(*engine, "Panel/PrimaryHighlight"), ShippedSummary::x(*engine, primaryPath));
        // The texts and colours stay as they are: the way on is green even after a failure.
        if (c.next) {
            EXPECT_EQ(engine->findPath("Summary/Panel/NextLevelButton")->getComponent<tovrel::UiImage>()->color,
                      kButtonGreen);
        }
    }
}

namespace {

// A content folder where Level5 has a par of 20 s, for as long as it lives.
struct ParOfTwentyOnLevel5 {
    // Constructed before the constructor's body runs and destroyed after the destructor's, so the
    // folder's path is valid whenever the variable points to it.
    TestTempDir content{"summary-par"};
    ParOfTwentyOnLevel5() {
        std::filesystem::create_directories(content.path() / "solutions" / "outcomes");
        std::ofstream(content.path() / "solutions" / "outcomes" / "Level5.json") << R"({"scene": "Level5", "parTime": 20})";
        ::setenv("TOVREL_CONTENT_DIR", content.path().c_str(), 1);
        // Drops pars read from another folder, which would otherwise hide the 20 s written here.
        ParTimes::clearCache();
    }
    // Undone in a destructor so that it happens even when a failed ASSERT leaves the test early.
    ~ParOfTwentyOnLevel5() {
        ::unsetenv("TOVREL_CONTENT_DIR");
        ParTimes::clearCache();
    }
};

}  // namespace

// The gold badge: a new best, a beaten par, both, or neither; free play counts a higher score.
TEST_F(SummaryTest, GoldBadgeForANewBestOrABeatenPar) {
    ParOfTwentyOnLevel5 par;
    addScenes();
    enter("Level5");
    // The badge hangs on the panel of the scene entered above. The loop below does not load
    // another one, so badge and label stay valid throughout.
    Object& badge = engine->createObject("Badge", ui.allUI);
    UiText& label = engine->createObject("Label", &badge).addComponent<UiText>();
    // Set after the scene was built; the summary must use it from the next showSummary() on.
    ui.summary->bestBadge = &badge;

    struct Case {
        const char* what;
        std::int32_t level;
        bool completed;
        float score;
        bool scoreIsTime;
        const char* badge;  // nullptr: hidden
    };
    // The rows build on each other through the shared store. The best goes from 30 to 19, so 19.5
    // s beats the par of 20 but not the best. In free play 40 is kept against 30 and then beaten
    // by 41.
    const Case cases[] = {
        {"first completion over par", 5, true, 30, true, "NEW BEST  \u00b7  PAR 00:20"},
        {"slower than the best, over par", 5, true, 35, true, nullptr},
        {"faster and under par", 5, true, 19, true, "NEW BEST  \u2605 PAR 00:20 BEATEN"},
        {"under par but not a new best", 5, true, 19.5f, true, "\u2605 PAR 00:20 BEATEN"},
        {"failed", 5, false, 2, true, nullptr},
        {"free play, first score", -2, false, 40, false, "NEW BEST"},
        {"free play, lower score", -2, false, 30, false, nullptr},
        {"free play, higher score", -2, false, 41, false, "NEW BEST"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui.summary->showSummary(c.level, c.completed, c.score, c.scoreIsTime);
        EXPECT_EQ(badge.activeSelf(), c.badge != nullptr);
        if (c.badge) {
            EXPECT_EQ(label.text, c.badge);
        }
        // The badge takes the par line's place; without it the par line shows as usual.
        if (c.level >= 0) {
            EXPECT_EQ(ui.par->objectPtr()->activeSelf(), c.badge == nullptr);
        }
    }
}

// After the last level the closing screen sums the stored best times and counts the medals; its
// menu button and the confirm key lead to the menu.
TEST_F(SummaryTest, ClosingScreenShowsTotalTimeAndMedals) {
    registerAllComponents();
    ShippedSummary shipped;
    ASSERT_TRUE(shipped.load(*engine, "Level29"));
    // Only completed levels are to count: 30 + 45.5 + 64.9 = 140.4 s, shown as "02:20". Taking in
    // the failed level 2 with its 10 s would give "02:30".
    Saver::SaveLevelStats(LevelStats{0, true, 30});
    Saver::SaveLevelStats(LevelStats{1, true, 45.5f});
    Saver::SaveLevelStats(LevelStats{2, false, 10});
    shipped.summary->showSummary(29, true, 64.9f, true);
    // The closing button exchanges one panel for the other, hence the two checks that follow.
    engine->findPath("Summary/Panel/ClosingButton")->getComponent<tovrel::UiButton>()->click();
    EXPECT_FALSE(ShippedSummary::shown(*engine, "Panel"));
    EXPECT_TRUE(ShippedSummary::shown(*engine, "ClosingPanel"));
    EXPECT_EQ(engine->findPath("Summary/ClosingPanel/TotalText")->getComponent<UiText>()->text, "02:20");
    const std::string medals = engine->findPath("Summary/ClosingPanel/MedalsText")->getComponent<UiText>()->text;
    // The medal count depends on the shipped pars, so it is compared with campaignMedals() and not
    // with a fixed number.
    EXPECT_EQ(medals, std::to_string(GameSummary::campaignMedals()) + " / 30");
    engine->findPath("Summary/ClosingPanel/MenuButton")->getComponent<tovrel::UiButton>()->click();
    EXPECT_EQ(engine->pendingSceneLoad(), "Level1") << "no menu scene here: the fallback";
}

// Each end sounds once, for the best thing the run did: a par medal, a new best, or plainly
// completed or failed; the buttons tick.
TEST_F(SummaryTest, EachEndPlaysItsOwnSoundAndButtonsTick) {
    ParOfTwentyOnLevel5 par;
    addScenes();
    enter("Level5");
    // The player carries two audio sources, and heard() goes through both of them.
    Object& player = engine->createObject("UiSounds");
    player.addComponent<tovrel::AudioSource>();
    player.addComponent<tovrel::AudioSource>();
    UiSounds& sounds = player.addComponent<UiSounds>();
    ASSERT_EQ(UiSounds::instance(), &sounds);
    sounds.button = tovrel::AudioClip::silent("button", 0.05f);
    sounds.completed = tovrel::AudioClip::silent("completed", 0.5f);
    sounds.failed = tovrel::AudioClip::silent("failed", 0.5f);
    sounds.newBest = tovrel::AudioClip::silent("newBest", 0.5f);
    sounds.medal = tovrel::AudioClip::silent("medal", 0.5f);
    // Joins the names of everything playing, so two sounds at once would give a text that matches
    // no row. It then stops them, leaving silence for the next case; no frame runs in between, so
    // even the shortest clip is still playing when asked.
    auto heard = [&] {
        std::string names;
        for (tovrel::AudioSource* s : player.getComponents<tovrel::AudioSource>())
            if (s->isPlaying()) names += s->clip->name();
        for (tovrel::AudioSource* s : player.getComponents<tovrel::AudioSource>()) s->stop();
        return names;
    };
    struct Case {
        const char* what;
        std::int32_t level;
        bool completed;
        float score;
        bool scoreIsTime;
        const char* sound;
    };
    // A run of 19 s is both a new best and under the par of 20, and the medal wins. After a best
    // of 30, 35 s is merely completed. Free-play runs are passed as not completed, so one without
    // a new best sounds like a failure.
    const Case cases[] = {
        {"first completion, over par", 5, true, 30, true, "newBest"},
        {"slower again", 5, true, 35, true, "completed"},
        {"under par", 5, true, 19, true, "medal"},
        {"failed", 5, false, 3, true, "failed"},
        {"free play, first score", -2, false, 40, false, "newBest"},
        {"free play, lower", -2, false, 20, false, "failed"},
    };
    for (const Case& c : cases) {
        ui.summary->showSummary(c.level, c.completed, c.score, c.scoreIsTime);
        EXPECT_EQ(heard(), c.sound) << c.what;
    }
    // Pressing a button gives the short tick alone, since the sounds of the last summary were
    // stopped by heard().
    ui.summary->repeatLevel();
    EXPECT_EQ(heard(), "button");
}
