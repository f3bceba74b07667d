// The shipped menu scene: launches, the continue button, panels, the background sphere, Esc.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/audio/AudioSource.h"
#include "engine/ui/UiText.h"
#include "game/core/sphereControl.h"
#include "game/menu/InGameMusicScript.h"
#include "game/menu/Menu.h"
#include "game/menu/MenuScript.h"
#include "game/persistence/RunOutcome.h"
#include "game/persistence/Saver.h"
#include "tests/game/menu/MenuScene.h"

using menu_test::MenuScene;
using tovrel::HapticType;

namespace {

// The level selector is found by a path of its own, while the other two panels sit under
// MenuCanvas. MenuScene::shown also returns false for a path that isn't found, so a mistyped path
// passes the closed checks and fails only where the panel must be open.
const char* kLevelsPanel = "LevelSelector";
const char* kFreePlayPanel = "MenuCanvas/FreePlayPanel";
const char* kSettingsPanel = "MenuCanvas/SettingsPanel";

// Looked up again on each call, because open() loads the scene anew; don't keep the reference
// across an open(). at() throws if the object is missing.
MenuScript& menuOf(MenuScene& m) { return *m.at("MenuScript").getComponent<MenuScript>(); }

// Matches a whole line, including its "info: " prefix, not a part of one.
bool logged(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace

TEST(MainMenu, FirstLaunchShowsTheFirstTimeButtonsOnceAndTheNormalOnesEverAfter) {
    MenuScene m;
    m.open();
    EXPECT_TRUE(m.shown("MenuCanvas/FirstTimeButtons"));
    EXPECT_FALSE(m.shown("MenuCanvas/NormalButtons"));
    // Read after a single open(), so showing the menu is enough to use up the first launch, with
    // no button pressed.
    EXPECT_FALSE(Saver::getFirstTime());
    EXPECT_EQ(sphereControl::currentLevel, -2);
    EXPECT_FALSE(m.shown("HUD"));
    // Second launch: the tutorial was never played, yet the normal buttons show.
    m.open();
    EXPECT_FALSE(m.shown("MenuCanvas/FirstTimeButtons"));
    EXPECT_TRUE(m.shown("MenuCanvas/NormalButtons"));
}

TEST(MainMenu, PlayFirstTimeGivesTwoSelectionHapticsAndLeadsToTheTutorial) {
    MenuScene m;
    m.open();
    // Drops whatever played while the menu opened, so the count below belongs to the call alone.
    m.haptics->clear();
    tovrel::log::startCapture();
    // Called directly with no frame run after it, so a requested scene is still pending when it is
    // checked.
    menuOf(m).playFirstTime();
    const auto lines = tovrel::log::stopCapture();
    EXPECT_EQ(m.haptics->played, (std::vector<HapticType>{HapticType::Selection, HapticType::Selection}));
    if (m.engine->canLoadScene("Level0")) {
        EXPECT_EQ(m.engine->pendingSceneLoad(), "Level0");
    } else {
        EXPECT_EQ(m.engine->pendingSceneLoad(), "");
        EXPECT_TRUE(logged(lines, "info: Level not found"));
    }
    // With vibrations off no button haptic plays.
    Saver::saveVibrationsEnabled(false);
    // The two haptics from the first call are still in the list and would fail the empty check.
    m.haptics->clear();
    menuOf(m).playFirstTime();
    EXPECT_TRUE(m.haptics->played.empty());
}

TEST(MainMenu, EachSelectorButtonOpensItsPanelAndClosesItWhenOpen) {
    MenuScene m;
    m.open();
    // The first open() uses up the first launch held in this fixture's new store; the second
    // brings the normal buttons.
    m.open();
    struct Case {
        void (MenuScript::*toggle)();
        const char* panel;
    };
    for (const Case& c : {Case{&MenuScript::toggleSelectLevel, kLevelsPanel},
                          Case{&MenuScript::toggleSelectInfLevel, kFreePlayPanel}}) {
        SCOPED_TRACE(c.panel);
        EXPECT_FALSE(m.shown(c.panel));
        m.haptics->clear();
        (menuOf(m).*c.toggle)();
        // The panel's state is checked only after a frame has run.
        m.frames(1);
        EXPECT_TRUE(m.shown(c.panel));
        (menuOf(m).*c.toggle)();
        m.frames(1);
        EXPECT_FALSE(m.shown(c.panel));
        // One haptic for opening and one for closing, as the list was cleared before both.
        EXPECT_EQ(m.haptics->played.size(), 2u);
    }
    menuOf(m).showSettings();
    m.frames(1);
    EXPECT_TRUE(m.shown(kSettingsPanel));
}

TEST(MainMenu, TheBackgroundSphereNeverReactsToTapsAndNeverFails) {
    MenuScene m;
    m.open();
    m.open();
    auto& sphere = *m.at("Sphere").getComponent<sphereControl>();
    // Taps on empty parts of the screen on both halves, and the grow and shrink keys.
    for (int i = 0; i < 6; ++i) {
        // Even rounds tap at x = 60 and press down, odd rounds tap at x = 1200 and press up, so on
        // the 1280 wide screen each half gets three taps.
        m.tapAt({i % 2 ? 1200.0f : 60.0f, 60.0f});
        m.key(i % 2 ? "up" : "down");
    }
    // 600 frames of 1/60 s give ten seconds for a late reaction to show.
    m.frames(600);
    EXPECT_TRUE(sphereControl::ignoreInput);
    EXPECT_EQ(sphere.SLevel(), 2);
    EXPECT_FALSE(RunOutcome::last().ended);
    EXPECT_EQ(m.engine->pendingSceneLoad(), "");
}

TEST(MainMenu, EscClosesTheTopPanelAndOnTheBareMenuDoesNothing) {
    MenuScene m;
    m.open();
    m.open();
    // Taken after both opens, so an Esc that reopened the menu would show as a higher count.
    const auto count = Saver::getMenuOpenCount();
    m.key("escape");
    EXPECT_EQ(m.engine->pendingSceneLoad(), "");
    EXPECT_TRUE(m.shown("MenuCanvas/NormalButtons"));
    EXPECT_EQ(Saver::getMenuOpenCount(), count);

    menuOf(m).toggleSelectLevel();
    menuOf(m).toggleSelectInfLevel();
    menuOf(m).showSettings();
    m.frames(1);
    // Switched on directly on the object, so Esc has to close it although no MenuScript method
    // opened it.
    m.at(std::string(kSettingsPanel) + "/PrivacyPolicy").setActive(true);
    // Privacy text, settings, free play, level selector: one per press, top first.
    for (const char* next : {"MenuCanvas/SettingsPanel/PrivacyPolicy", kSettingsPanel, kFreePlayPanel, kLevelsPanel}) {
        SCOPED_TRACE(next);
        // Checked before the press, so an Esc that closed two panels at once fails on the next
        // round.
        EXPECT_TRUE(m.shown(next));
        m.key("escape");
        EXPECT_FALSE(m.shown(next));
    }
    m.key("escape");
    EXPECT_TRUE(m.shown("MenuCanvas/NormalButtons"));
}

TEST(MainMenu, AMissingFreePlaySceneLogsLevelNotFoundAfterItsHaptic) {
    MenuScene m;
    m.open();
    m.open();
    struct Case {
        void (MenuScript::*play)();
        const char* scene;
        const char* song;
    };
    for (const Case& c : {Case{&MenuScript::playBarsInf, "Bars", "music_freeplay_a"},
                          Case{&MenuScript::playWaveInf, "Wave", "music_freeplay_a"},
                          Case{&MenuScript::playTunnelInf, "ZGTunnel", "music_freeplay_b"},
                          Case{&MenuScript::playSwarmInf, "ZGSwarm", "music_freeplay_b"},
                          Case{&MenuScript::playRiverInf, "ZGRiver", "music_freeplay_b"}}) {
        SCOPED_TRACE(c.scene);
        m.haptics->clear();
        tovrel::log::startCapture();
        (menuOf(m).*c.play)();
        const auto lines = tovrel::log::stopCapture();
        EXPECT_EQ(m.haptics->played, std::vector<HapticType>{HapticType::Selection});
        if (m.engine->canLoadScene(c.scene)) {
            EXPECT_EQ(m.engine->pendingSceneLoad(), c.scene);
            auto* music = InGameMusicScript::find(*m.engine);
            // No frame has run since the call, so the song must change in the play method itself,
            // before the new scene loads.
            ASSERT_TRUE(music && music->audioSource() && music->audioSource()->clip);
            EXPECT_EQ(music->audioSource()->clip->name(), c.song);
            // Brings the menu back for the next row, where menuOf finds the new MenuScript.
            m.open();
        } else {
            // The whole capture must be this one line, which is stricter than searching with
            // logged().
            EXPECT_EQ(lines, std::vector<std::string>{"info: Level not found"});
            EXPECT_EQ(m.engine->pendingSceneLoad(), "");
        }
    }
}
