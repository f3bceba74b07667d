// The real menu scene driven by taps and keys, as a player reaches the levels and free play.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/audio/AudioSource.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiText.h"
#include "game/flow/LevelSelector.h"
#include "game/flow/PageSwiper.h"
#include "game/menu/InGameMusicScript.h"
#include "game/persistence/LevelStats.h"
#include "game/persistence/Saver.h"
#include "tests/game/menu/MenuScene.h"

using menu_test::MenuScene;

namespace {

std::string song(MenuScene& m) {
    InGameMusicScript* music = InGameMusicScript::find(*m.engine);
    if (!music || !music->audioSource() || !music->audioSource()->clip) return "";
    return music->audioSource()->clip->name();
}

bool logged(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

LevelSelector& selectorOf(MenuScene& m) { return *m.at("LevelSelector").getComponent<LevelSelector>(); }

}  // namespace

TEST(MenuScenario, FirstLaunchPlayLeadsIntoTheTutorial) {
    MenuScene m;
    m.open();
    EXPECT_EQ(song(m), "music_menu");
    tovrel::log::startCapture();
    m.tap("MenuCanvas/FirstTimeButtons/PlayButton");
    const auto lines = tovrel::log::stopCapture();
    if (m.engine->canLoadScene("Level0")) {
        EXPECT_EQ(m.engine->activeSceneName(), "Level0");
        EXPECT_EQ(song(m).rfind("music_level_", 0), 0u) << song(m);
    } else {
        EXPECT_EQ(m.engine->activeSceneName(), "GoodMenu");
        EXPECT_TRUE(logged(lines, "info: Level not found"));
    }
}

TEST(MenuScenario, LevelSelectorShowsCompletionAndItsButtonLoadsTheLevelWithLevelMusic) {
    MenuScene m;
    m.open();
    Saver::SaveLevelStats(LevelStats{0, true, 30.0f});
    Saver::SaveLevelStats(LevelStats{1, true, 20.0f});
    m.open();
    m.tap("MenuCanvas/NormalButtons/LevelsButton");
    ASSERT_TRUE(m.shown("LevelSelector"));
    const auto& buttons = selectorOf(m).buttons();
    ASSERT_EQ(buttons.size(), 30u);
    for (size_t i = 0; i < buttons.size(); ++i) {
        SCOPED_TRACE(i);
        const bool done = i < 2;
        EXPECT_EQ(buttons[i]->find("TextIndicator")->getComponent<tovrel::UiText>()->text, done ? "Completed" : "Available");
        EXPECT_EQ(buttons[i]->find("ImageIndicator")->getComponent<tovrel::UiImage>()->color,
                  done ? tovrel::Color(0, 1, 0, 1) : tovrel::Color(0, 0, 1, 1));
    }
    // The button numbered 2 is Level1.
    m.tapAt(buttons[1]->getComponent<tovrel::UiRect>()->worldRect().center());
    EXPECT_EQ(m.engine->activeSceneName(), "Level1");
    EXPECT_EQ(song(m).rfind("music_level_", 0), 0u) << song(m);
    // The summary's menu button leads back, and the menu song plays again.
    ASSERT_TRUE(m.engine->loadSceneNow("GoodMenu"));
    m.frames(1);
    EXPECT_EQ(song(m), "music_menu");
}

TEST(MenuScenario, PagesTurnBySwipeAndByTheirButtons) {
    MenuScene m;
    m.open();
    m.open();
    m.tap("MenuCanvas/NormalButtons/LevelsButton");
    auto& swiper = *m.at("LevelSelector/Panel/LevelHolder").getComponent<PageSwiper>();
    ASSERT_GT(swiper.totalPages, 1);
    // A drag of a third of the screen to the left turns to the next page.
    const float y = 720 * 0.5f;
    m.input->beginTouch(1, {900, y});
    m.frames(1);
    for (float x = 850; x >= 470; x -= 60) {
        m.input->moveTouch(1, {x, y});
        m.frames(1);

    }
    m.input->endTouch(1, {470, y});
    m.frames(60);
    EXPECT_EQ(swiper.currentPage(), 2);
    EXPECT_EQ(m.engine->activeSceneName(), "GoodMenu");  // the drag pressed no level button
    m.tap("LevelSelector/Panel/PreviousPage");
    m.frames(60);
    EXPECT_EQ(swiper.currentPage(), 1);
    // The first button of the page is back on the screen, where the first page began.
    const auto c = selectorOf(m).buttons()[0]->getComponent<tovrel::UiRect>()->worldRect().center();
    EXPECT_GT(c.x, 0);
    EXPECT_LT(c.x, 1280);
}

TEST(MenuScenario, AFreePlayEntryStartsItsSceneOrSaysItIsNotThere) {
    MenuScene m;
    m.open();
    m.open();
    m.tap("MenuCanvas/NormalButtons/FreePlayButton");
    ASSERT_TRUE(m.shown("MenuCanvas/FreePlayPanel"));
    tovrel::log::startCapture();
    m.tap("MenuCanvas/FreePlayPanel/BarsButton");
    const auto lines = tovrel::log::stopCapture();
    if (m.engine->canLoadScene("Bars")) {
        EXPECT_EQ(m.engine->activeSceneName(), "Bars");
        EXPECT_EQ(song(m), "music_freeplay_a");
    } else {
        EXPECT_EQ(m.engine->activeSceneName(), "GoodMenu");
        EXPECT_TRUE(logged(lines, "info: Level not found"));
    }
}

TEST(MenuScenario, KeysReachEveryScreen) {
    MenuScene m;
    m.open();
    m.open();
    // The first key shows the focus on the continue button; Tab goes on to the levels.
    m.key("down");
    ASSERT_NE(m.ui->focused(), nullptr);
    EXPECT_EQ(m.ui->focused()->object().name, "ContinueButton");
    m.key("tab");
    EXPECT_EQ(m.ui->focused()->object().name, "LevelsButton");
    m.key("return");
    EXPECT_TRUE(m.shown("LevelSelector"));
    m.key("escape");
    EXPECT_FALSE(m.shown("LevelSelector"));
    EXPECT_EQ(m.ui->focused()->object().name, "LevelsButton");  // back where the panel was opened
    m.key("down");
    m.key("down");
    m.key("space");  // settings
    EXPECT_TRUE(m.shown("MenuCanvas/SettingsPanel"));
    // Focus moves inside the panel only; the buttons under it are covered.
    m.key("tab");
    EXPECT_NE(m.ui->focused()->object().path().find("SettingsPanel"), std::string::npos);
    m.key("escape");
    EXPECT_FALSE(m.shown("MenuCanvas/SettingsPanel"));
    m.key("up");
    m.key("return");
    EXPECT_TRUE(m.shown("MenuCanvas/FreePlayPanel"));
}


TEST(MenuScenario, PagesStillLineUpAfterTheWindowChangesSize) {
    MenuScene m;
    m.open();
    m.open();
    m.tap("MenuCanvas/NormalButtons/LevelsButton");
    const auto& buttons = selectorOf(m).buttons();
    auto centre = [&](size_t i) { return buttons[i]->getComponent<tovrel::UiRect>()->worldRect().center(); };
    m.input->setScreenSize(800, 600);
    m.frames(2);
    const tovrel::Vec2 firstAtRest = centre(0);
    m.tap("LevelSelector/Panel/NextPage");
    m.frames(60);
    // The first button of page 2, the second chapter's first level, now stands where the first of
    // page 1 stood.
    EXPECT_NEAR(centre(6).x, firstAtRest.x, 1.0f);
    EXPECT_NEAR(centre(6).y, firstAtRest.y, 1.0f);
    m.input->setScreenSize(1280, 720);
    m.frames(2);
    m.tap("LevelSelector/Panel/PreviousPage");
    m.frames(60);
    EXPECT_GT(centre(0).x, 0.0f);
    EXPECT_NEAR(centre(0).x, 1280.0f * firstAtRest.x / 800.0f, 2.0f);
}

// On the audio system's own clock (the voices count real time, the frames here run headless), the
// shipped music never leaves a person in silence: the menu song loops past its end, and a level
// song that ends while its switch waits on stopped game time starts again.
TEST(MenuScenario, MusicPlaysOnPastTheMenuSongAndThroughALongPause) {
    MenuScene m;
    m.open();
    InGameMusicScript* music = InGameMusicScript::find(*m.engine);
    ASSERT_NE(music, nullptr);
    tovrel::AudioSource* source = music->audioSource();
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(source->clip);
    const float menuSong = source->clip->length();
    ASSERT_GT(menuSong, 20.0f);
    auto run = [&](float seconds) {
        for (float t = 0; t < seconds; t += 0.05f) m.engine->frame(0.05f);
    };
    run(menuSong + 5);
    EXPECT_TRUE(source->isPlaying()) << "the menu, " << menuSong + 5 << " s in";
    EXPECT_EQ(source->clip, music->menuMusic);

    ASSERT_TRUE(LevelSelector::loadLevelIfAvailable(2, true));
    run(0.5f);
    const tovrel::AudioClipPtr song = source->clip;
    ASSERT_TRUE(song);
    ASSERT_NE(song, music->menuMusic);
    m.engine->time().timeScale = 0;  // paused: the switch to the other song waits
    run(song->length() + 30);
    EXPECT_TRUE(source->isPlaying()) << "30 s past the song's end, still paused";
    EXPECT_EQ(source->clip, song);
}
