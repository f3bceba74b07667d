// Loading numbered levels by id with their music and level-start event, and the paged selector.
#include "engine/backends/Backends.h"
#include "game/flow/LevelSelector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "TempDir.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/NullAudio.h"
#include "engine/input/ScriptedInput.h"
#include "engine/scene/Engine.h"
#include "engine/services/Analytics.h"
#include "engine/services/Haptics.h"
#include "engine/services/Log.h"
#include "engine/store/PreferenceStore.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiGridLayout.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiText.h"
#include "game/flow/PageSwiper.h"
#include "game/menu/InGameMusicScript.h"
#include "game/persistence/Saver.h"

using tovrel::Object;
using tovrel::Vec2;
using tovrel::Vec3;

namespace {

// One step of 1/60 s, so the half-second glide in the last test comes to about 30 calls of
// frame().
constexpr float kFrame = 1.0f / 60.0f;
// The headless screen and the selector's canvas share this size, which lets the swipe tests state
// distances as fractions of kScreenW.
constexpr int kScreenW = 1920, kScreenH = 1080;

// Gives each test its own preferences, event file, recorded haptics and engine. The selector tests
// derive from it, so their buttons load the same six level scenes.
class LevelLoadingTest : public ::testing::Test {
protected:
    // The global services are set up before the engine is created, and TearDown() drops the engine
    // first, so the engine lives entirely within their lifetime.
    void SetUp() override {
        tovrel::log::setStderr(false);
        tovrel::Analytics::setFile(dir / "events.jsonl");
        store.emplace();
        haptics = tovrel::Haptics::record();
        engine = std::make_unique<tovrel::Engine>();
        tovrel::installHeadlessBackends(*engine, {.screenWidth = kScreenW, .screenHeight = kScreenH});
        // Levels 0 to 3 normal, 4 zero-gravity, 5 normal.
        for (const char* name : {"Level0", "Level1", "Level2", "Level3", "ZGLevel4", "Level5"})
            engine->scenes().add(name, [](tovrel::Engine& e, tovrel::Scene&) { e.createObject("Ground"); });
        // The builder runs when the scene is loaded, not here, and reads withMusic at that moment.
        // A test can therefore clear the flag after SetUp() as long as it does so before
        // startInMenu().
        engine->scenes().add("GoodMenu", [this](tovrel::Engine& e, tovrel::Scene&) {
            if (!withMusic) return;
            Object& o = e.createObject("InGameMusic");
            o.tag = InGameMusicScript::TAG;
            o.addComponent<tovrel::AudioSource>();
            auto& m = o.addComponent<InGameMusicScript>();
            // Each clip name is its kind plus a digit where a kind has two songs. songKind() cuts
            // the digit off, so keep 1 and 2 out of the kind itself.
            m.menuMusic = tovrel::AudioClip::silent("menu", 300);
            m.normalLevelSong1 = tovrel::AudioClip::silent("normal1", 100);
            m.normalLevelSong2 = tovrel::AudioClip::silent("normal2", 200);
            m.zgLevelSong1 = tovrel::AudioClip::silent("zg1", 70);
            m.zgLevelSong2 = tovrel::AudioClip::silent("zg2", 80);
        });
    }
    // Runs in the reverse sense of SetUp(): the engine goes while the store and the haptics
    // backend are still in place, then the globals are put back for the next test.
    void TearDown() override {
        engine.reset();
        tovrel::Analytics::setFile({});
        tovrel::Haptics::setBackend(nullptr);
        store.reset();
        tovrel::log::setStderr(true);
    }

    // A failed ASSERT in a helper returns from the helper only, so the calling test would go on
    // and report its own failures as well.
    void startInMenu() {
        ASSERT_TRUE(engine->loadSceneNow("GoodMenu"));
        engine->frame(kFrame);
    }
    // The kind of song playing: "menu", "normal", "zg", or "" without a player.
    std::string songKind() {
        // The player is looked up anew on each call instead of being kept, so the answer holds
        // before and after a scene switch.
        InGameMusicScript* m = InGameMusicScript::find(*engine);
        if (!m || !m->audioSource() || !m->audioSource()->clip) return "";
        std::string name = m->audioSource()->clip->name();
        // "normal2" has its first digit at index 6 and becomes "normal". "menu" has none, and
        // substr with npos returns the whole name.
        return name.substr(0, name.find_first_of("12"));
    }
    // Reads the event file and deletes it, so each call returns only what was written since the
    // call before. If nothing was written there is no file: the stream yields no line, remove()
    // just returns false, and the result is empty.
    std::vector<std::string> events() {
        std::vector<std::string> lines;
        std::ifstream in(dir / "events.jsonl");
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        std::filesystem::remove(dir / "events.jsonl");
        return lines;
    }

    // Read by the GoodMenu builder each time that scene loads.
    bool withMusic = true;
    TestTempDir dir{"levels"};
    // Optional so that the store can be opened in SetUp() and closed in TearDown() at a chosen
    // point, rather than with the fixture's own construction and destruction.
    std::optional<tovrel::PreferenceStore::ScopedGlobal> store;
    std::shared_ptr<tovrel::RecordingHaptics> haptics;
    std::unique_ptr<tovrel::Engine> engine;
};

// Each row loads one id from a freshly loaded menu, then checks the return value, the pending
// scene, the song, the log and the event, runs a frame and checks the scene and song again.
TEST_F(LevelLoadingTest, LoadsTheSceneOfEitherKindWithItsMusicAndLogsTheStart) {
    struct Case {
        std::int32_t id;
        bool startMusic;
        const char* scene;  // "" for none
        const char* song;
        // The event carries id - 1. For INT32_MIN that would fall below the 32-bit range, and the
        // expected number is INT_MIN, the lowest value, rather than one wrapped round to a large
        // positive number.
        long long eventLevel;
    };
    // Id 5 means level 4, which is registered only as ZGLevel4, so it loads that scene and, with
    // startMusic, a "zg" song. Ids 31, 0 and INT32_MIN match no registered scene: the menu song
    // goes on even though startMusic is true, but the start event is still written.
    for (const Case& c : {
             Case{1, true, "Level0", "normal", 0},  // the button numbered 1 is the tutorial
             Case{1, false, "Level0", "menu", 0},   // the music in progress goes on
             Case{4, true, "Level3", "normal", 3},
             Case{5, true, "ZGLevel4", "zg", 4},
             Case{5, false, "ZGLevel4", "menu", 4},
             Case{6, true, "Level5", "normal", 5},
             Case{31, true, "", "menu", 30},
             Case{0, true, "", "menu", -1},
             Case{INT32_MIN, true, "", "menu", INT_MIN},
         }) {
        SCOPED_TRACE(c.id);
        startInMenu();
        // Throws away whatever has been written so far, so that the single line expected below can
        // only come from this load.
        events();
        // The capture encloses the one call, so the log holds none of the lines written while the
        // menu was loading.
        tovrel::log::startCapture();
        const bool loaded = LevelSelector::loadLevel(c.id, c.startMusic);
        const auto log = tovrel::log::stopCapture();
        const bool found = std::string(c.scene).size() > 0;
        EXPECT_EQ(loaded, found);
        // A load is only requested here; the scene changes in the next frame(). With no scene
        // found the pending name is empty, which matches the "" in the table.
        EXPECT_EQ(engine->pendingSceneLoad(), c.scene);
        EXPECT_EQ(songKind(), c.song);
        if (!found) {
            ASSERT_EQ(log.size(), 1u);
            EXPECT_EQ(log[0], "info: Level not found");
        }
        const auto lines = events();
        ASSERT_EQ(lines.size(), 1u);
        // The comma after the number is part of the search text, otherwise level 3 would also
        // match an event for level 30.
        EXPECT_NE(lines[0].find("\"event\":\"level_start\",\"level\":" + std::to_string(c.eventLevel) + ","),
                  std::string::npos)
            << lines[0];
        // Carries out the pending switch. Where nothing was found the menu must still be the
        // active scene afterwards.
        engine->frame(kFrame);
        EXPECT_EQ(engine->activeSceneName(), found ? c.scene : "GoodMenu");
        // The music chosen before the switch is the one that plays in the level.
        EXPECT_EQ(songKind(), c.song);
    }
    // The recording is not cleared inside the loop, so this covers all nine rows at once.
    EXPECT_TRUE(haptics->played.empty()) << "loading by itself plays no haptic";
}

// The flag is cleared before the menu loads, so no player object is created. Asking for music with
// startMusic true must then change nothing about the load of level 4.
TEST_F(LevelLoadingTest, WithoutAMusicPlayerTheLevelStillLoads) {
    withMusic = false;
    startInMenu();
    EXPECT_TRUE(LevelSelector::loadLevel(5, true));
    EXPECT_EQ(engine->pendingSceneLoad(), "ZGLevel4");
}

TEST_F(LevelLoadingTest, AFailedStartEventNeverStopsTheLoad) {
    startInMenu();
    tovrel::Analytics::setFile(dir.path());  // a folder: nothing can be appended
    // Captured so that the failed write can be seen in the log; the load itself still has to
    // return true and start its song.
    tovrel::log::startCapture();
    EXPECT_TRUE(LevelSelector::loadLevel(2, true));
    const auto log = tovrel::log::stopCapture();
    EXPECT_EQ(engine->pendingSceneLoad(), "Level1");
    EXPECT_EQ(songKind(), "normal");
    // Exactly one line: the failed write. Scene and music were found, so nothing else is reported.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("could not be written"), std::string::npos) << log[0];
}

// The haptic belongs to loadLevelIfAvailable(), since the first test shows that loadLevel() plays
// none.
TEST_F(LevelLoadingTest, LoadIfAvailablePlaysTheButtonHapticWhenVibrationsAreOn) {
    startInMenu();
    EXPECT_TRUE(LevelSelector::loadLevelIfAvailable(3, true));
    EXPECT_EQ(engine->pendingSceneLoad(), "Level2");
    EXPECT_EQ(haptics->played, std::vector<tovrel::HapticType>{tovrel::HapticType::Selection});

    // The setting is read from the preferences when the call is made, so saving it here affects
    // the very next load.
    Saver::saveVibrationsEnabled(false);
    haptics->clear();
    // Id 40 is level 39, for which no scene is registered, so the call returns false. Vibrations
    // are off by now, and the list cleared just before must stay empty.
    EXPECT_FALSE(LevelSelector::loadLevelIfAvailable(40, true));
    EXPECT_TRUE(haptics->played.empty());
}

// A menu with the selector: a 1920 x 1080 canvas, a holder of `holder` units and buttons of
// `icon` units.
struct SelectorScene {
    // Plain pointers into the scene built last. build() sets them again whenever the scene is
    // loaded, so don't keep copies of them across a call to open().
    Object* holder = nullptr;
    Object* icon = nullptr;
    LevelSelector* selector = nullptr;

    // Builds the canvas, the holder that becomes the page template, one icon template and the
    // selector that refers to them. The child names matter: the tests find the grid, the button,
    // the number and the indicators by these strings.
    void build(tovrel::Engine& e, Vec2 holderSize, Vec2 iconSize, Vec2 spacing) {
        using namespace tovrel;
        Object& canvas = e.createObject("Canvas");
        canvas.addComponent<UiCanvas>().referenceResolution = {kScreenW, kScreenH};

        holder = &e.createObject("LevelHolder", &canvas);
        holder->addComponent<UiRect>().sizeDelta = holderSize;
        holder->addComponent<UiText>().text = "Page";
        Object& grid = e.createObject("PanelForGrid", holder);
        auto& gridRect = grid.addComponent<UiRect>();
        // Anchors from corner to corner with no extra size make the grid fill its holder, whatever
        // holder size a test passes in.
        gridRect.anchorMin = {0, 0};
        gridRect.anchorMax = {1, 1};
        gridRect.sizeDelta = {0, 0};

        icon = &e.createObject("LevelIcon", &canvas);
        icon->addComponent<UiRect>().sizeDelta = iconSize;
        Object& button = e.createObject("LevelButton", icon);
        button.addComponent<UiRect>().sizeDelta = iconSize;
        button.addComponent<UiImage>();
        button.addComponent<UiButton>();
        e.createObject("LevelNumberText", &button).addComponent<UiText>().text = "0";
        e.createObject("ImageIndicator", &button).addComponent<UiImage>();
        e.createObject("TextIndicator", &button).addComponent<UiText>();
        // The icon serves as a template only, so it is switched off and does not show beside the
        // icons laid out on the pages.
        icon->setActive(false);

        Object& s = e.createObject("LevelSelector", &canvas);
        // The component is added first and gets its references afterwards. open() runs a frame
        // once the scene is loaded, and the tests look at the pages only after that.
        selector = &s.addComponent<LevelSelector>();
        selector->levelHolder = holder;
        selector->levelIcon = icon;
        selector->thisCanvas = &canvas;
        selector->iconSpacing = spacing;
    }
    // The holder also keeps its own PanelForGrid child, so pages are picked by their name prefix.
    // The result is in child order, which the tests take as page order.
    std::vector<Object*> pages() const {
        std::vector<Object*> out;
        for (auto& c : holder->children())
            if (c->name.starts_with("Page-")) out.push_back(c.get());
        return out;
    }
    // The button must have a child of that name with a UiText on it; neither pointer is checked
    // here.
    static std::string text(Object& button, const char* child) {
        return button.find(child)->getComponent<tovrel::UiText>()->text;
    }
};

class LevelSelectorTest : public LevelLoadingTest {
protected:
    // Registers the scene again on each call, which lets one test open holders of several sizes in
    // a loop. The sizes are captured by value because the builder runs later, when the scene is
    // loaded.
    void open(Vec2 holderSize, Vec2 iconSize = {150, 150}, Vec2 spacing = {20, 20}) {
        engine->scenes().add("Selector", [=, this](tovrel::Engine& e, tovrel::Scene&) {
            ui.build(e, holderSize, iconSize, spacing);
        });
        ASSERT_TRUE(engine->loadSceneNow("Selector"));
        engine->frame(kFrame);
    }
    SelectorScene ui;
};

// One chapter to a page, labelled with its name; a holder too small for a chapter splits it.
TEST_F(LevelSelectorTest, PagesHoldAChapterEachAndNumberTheButtonsInOrder) {
    const std::vector<std::string> chapters{"FIRST LIGHT", "GLASS GARDEN", "FOUNDRY", "DEEP ORBIT", "STORM CROWN"};
    std::vector<std::string> oneEach = chapters, halves, singles;
    // Gives "FIRST LIGHT 1/2", "FIRST LIGHT 2/2", "GLASS GARDEN 1/2" and so on, ten labels in page
    // order.
    for (const auto& c : chapters)
        for (int part = 1; part <= 2; ++part) halves.push_back(c + " " + std::to_string(part) + "/2");
    // With one button to a page the six levels of a chapter need six pages, so there are thirty
    // labels, from "FIRST LIGHT 1/6" to "STORM CROWN 6/6".
    for (const auto& c : chapters)
        for (int part = 1; part <= 6; ++part) singles.push_back(c + " " + std::to_string(part) + "/6");
    struct Case {
        Vec2 holder;
        int perPage;
        std::vector<std::string> labels;
        // The smaller of a chapter's six levels and the number of cells on the page.
        int buttonsPerPage;
    };
    // Cells are 150 wide with gaps of 20. Six of them take 6 x 150 + 5 x 20 = 1000, just the first
    // holder's width. In height three take 490 of the 600, and a fourth would need 660. At 850
    // five rows take 830. A width of 500 holds three cells, 490 in all, and a height of 200 one
    // row. At 100 x 100 not one cell fits, and the count is still 1.
    for (const Case& c : {
             Case{{1000, 600}, 18, oneEach, 6},        // 6 x 3
             Case{{1000, 850}, 30, oneEach, 6},        // 6 x 5: room for every level, still a chapter a page
             Case{{500, 200}, 3, halves, 3},           // 3 x 1: a chapter over two pages
             Case{{100, 100}, 1, singles, 1},          // fits none: one per page
         }) {
        SCOPED_TRACE(std::to_string(c.holder.x) + " x " + std::to_string(c.holder.y));
        open(c.holder);
        EXPECT_EQ(ui.selector->amountPerPage(), c.perPage);
        const auto pages = ui.pages();
        ASSERT_EQ(pages.size(), c.labels.size());
        const int n = static_cast<int>(pages.size());
        // Counts on across the pages, which proves that a new page or chapter does not restart the
        // button numbers.
        int id = 0;
        for (int i = 0; i < n; ++i) {
            Object& page = *pages[i];
            EXPECT_EQ(page.name, "Page-" + std::to_string(i + 1));
            EXPECT_EQ(page.getComponent<tovrel::UiText>()->text, c.labels[i]);
            // Pages stand side by side, one holder width plus a gap of 40 apart: with a 1000 wide
            // holder the second page is at x = 1040 and the third at 2080.
            EXPECT_FLOAT_EQ(page.transform().localPosition.x, static_cast<float>(i) * (c.holder.x + 40));
            EXPECT_FLOAT_EQ(page.transform().localPosition.y, 0);
            Object* grid = page.find("PanelForGrid");
            ASSERT_NE(grid, nullptr);
            auto* layout = grid->getComponent<tovrel::UiGridLayout>();
            ASSERT_NE(layout, nullptr);
            EXPECT_EQ(layout->cellSize, Vec2(150, 150));
            EXPECT_EQ(layout->spacing, Vec2(20, 20));
            ASSERT_EQ(static_cast<int>(grid->childCount()), c.buttonsPerPage);
            for (auto& icon : grid->children())
                EXPECT_EQ(SelectorScene::text(*icon->find("LevelButton"), "LevelNumberText"), std::to_string(++id));
        }
        // The flat list must have the same order as the pages, because the other tests index it by
        // level number.
        ASSERT_EQ(ui.selector->buttons().size(), 30u);
        for (int i = 0; i < 30; ++i)
            EXPECT_EQ(SelectorScene::text(*ui.selector->buttons()[i], "LevelNumberText"), std::to_string(i + 1));
        auto* swiper = ui.holder->getComponent<PageSwiper>();
        ASSERT_NE(swiper, nullptr);
        EXPECT_EQ(swiper->totalPages, n);
        // Only the pages: the page template is gone.
        EXPECT_EQ(ui.holder->childCount(), static_cast<size_t>(n) + 1);  // + PanelForGrid
    }
}

TEST_F(LevelSelectorTest, ButtonsShowCompletionAndLoadTheirLevel) {
    // Stored before the selector opens, so the first rendering already has to show levels 0 and 1
    // as done.
    for (int level : {0, 1}) Saver::SaveLevelStats(LevelStats{level, true, 10});
    open({1000, 600});
    const auto& buttons = ui.selector->buttons();
    ASSERT_EQ(buttons.size(), 30u);
    // Takes level numbers from 0 and looks at all 30 buttons, so a mark on the wrong button fails
    // as well as a missing one. Messages print the button's own number, i + 1.
    auto check = [&](const std::vector<int>& completed) {
        for (int i = 0; i < 30; ++i) {
            const bool done = std::find(completed.begin(), completed.end(), i) != completed.end();
            Object& b = *buttons[i];
            EXPECT_EQ(SelectorScene::text(b, "TextIndicator"), done ? "Completed" : "Available") << i + 1;
            EXPECT_EQ(b.find("ImageIndicator")->getComponent<tovrel::UiImage>()->color,
                      done ? tovrel::Color(0, 1, 0, 1) : tovrel::Color(0, 0, 1, 1))
                << i + 1;
        }
    };
    check({0, 1});
    Saver::SaveLevelStats(LevelStats{5, true, 10});
    // Picks up the result saved after the selector was opened, without loading the scene again.
    ui.selector->reRenderLevels();
    check({0, 1, 5});

    buttons[0]->getComponent<tovrel::UiButton>()->click();
    EXPECT_EQ(engine->pendingSceneLoad(), "Level0");
    EXPECT_EQ(haptics->played.size(), 1u);
    // The fifth button is level 4. No frame has run since the first click, so this also shows that
    // a later request replaces the pending one.
    buttons[4]->getComponent<tovrel::UiButton>()->click();
    EXPECT_EQ(engine->pendingSceneLoad(), "ZGLevel4");
}

TEST_F(LevelSelectorTest, SwipesTurnPagesPastTheThresholdAndSpringBackOtherwise) {
    open({1000, 600});
    auto* swiper = ui.holder->getComponent<PageSwiper>();
    ASSERT_NE(swiper, nullptr);
    // The holder's place with page 1 in view; the expected positions below are measured from it.
    const Vec3 rest = ui.holder->transform().position();
    ASSERT_EQ(swiper->panelLocation(), rest);
    // Forty frames are two thirds of a second, longer than the half-second glide, so the holder
    // must have come to rest.
    auto settle = [&] {
        for (int i = 0; i < 40; ++i) engine->frame(kFrame);
        EXPECT_FALSE(swiper->gliding());
    };
    // Performs one whole swipe: drag, check that the holder follows the finger, release, wait for
    // the glide. During the drag panelLocation() still gives the place the holder last settled at,
    // so it serves as the origin for the check.
    auto swipe = [&](float fractionLeft) {
        tovrel::PointerEvent e;
        e.pressPosition = {1200, 500};
        // A positive fraction moves the finger left, towards the next page: 0.25 takes it from
        // 1200 to 720. The 20 units in y are there to show that vertical movement is ignored.
        e.position = {1200 - fractionLeft * kScreenW, 520};
        swiper->onDrag(e);
        // The holder follows the finger along x only.
        EXPECT_FLOAT_EQ(ui.holder->transform().position().x, swiper->panelLocation().x - fractionLeft * kScreenW);
        EXPECT_FLOAT_EQ(ui.holder->transform().position().y, rest.y);
        swiper->onEndDrag(e);
        settle();
    };
    // The steps run in a row on one selector, so each expected page depends on those before it.
    // Fractions of 0.15 and 0.19 spring back and 0.25 turns the page; 0.6 still turns one page
    // only.
    struct Step {
        float fractionLeft;
        int page;
    };
    // Five pages, one per chapter: past the first and the last a swipe springs back.
    for (const Step& s : {Step{0.15f, 1}, Step{-0.25f, 1}, Step{0.25f, 2}, Step{0.6f, 3}, Step{0.25f, 4},
                          Step{0.25f, 5}, Step{0.6f, 5}, Step{0.19f, 5}, Step{-0.25f, 4}}) {
        SCOPED_TRACE(s.fractionLeft);
        swipe(s.fractionLeft);
        EXPECT_EQ(swiper->currentPage(), s.page);
        // Each page turned moves the holder one screen width to the left: page 3 is expected at
        // rest.x - 2 x 1920 = rest.x - 3840.
        const Vec3 expected = rest - Vec3(static_cast<float>(s.page - 1) * kScreenW, 0, 0);
        EXPECT_EQ(swiper->panelLocation(), expected);
        EXPECT_EQ(ui.holder->transform().position(), expected);
    }
}

TEST_F(LevelSelectorTest, AGlideEasesInAndOutOverItsDuration) {
    open({1000, 600});
    auto* swiper = ui.holder->getComponent<PageSwiper>();
    const Vec3 rest = ui.holder->transform().position();
    tovrel::PointerEvent e;
    e.pressPosition = {1500, 500};
    e.position = {1000, 500};
    // Ends a drag that was never reported through onDrag(), so the glide starts exactly at rest.
    // The finger moved 500 of 1920, about 0.26 of the width, which is enough to turn the page.
    swiper->onEndDrag(e);
    // Half a second at 60 frames per second; the first step ran with the drag's end.
    std::vector<float> xs{ui.holder->transform().position().x};
    while (swiper->gliding()) {
        engine->frame(kFrame);
        xs.push_back(ui.holder->transform().position().x);
    }
    // Half a second at 60 frames per second is 30 positions; the tolerance allows one more or one
    // fewer.
    EXPECT_NEAR(static_cast<float>(xs.size()), 30, 1.5f);
    EXPECT_FLOAT_EQ(xs.back(), rest.x - kScreenW);
    // Smooth at both ends: the middle steps are the longest.
    const float first = rest.x - xs[0], middle = xs[xs.size() / 2 - 1] - xs[xs.size() / 2];
    EXPECT_LT(first, middle);
    // Half way through the samples the holder should be about half way along, 960 units from rest,
    // give or take 8 % of the width, about 154 units.
    EXPECT_NEAR(xs[xs.size() / 2], rest.x - kScreenW / 2.0f, kScreenW * 0.08f);
}

}  // namespace
