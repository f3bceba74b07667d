// The continue button and the free-play entries in a small menu built in code, where the test
// decides which level scenes exist and whether a music player is there.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/audio/NullAudio.h"
#include "engine/backends/Backends.h"
#include "engine/input/ScriptedInput.h"
#include "engine/scene/Engine.h"
#include "engine/services/Haptics.h"
#include "engine/services/Log.h"
#include "engine/store/PreferenceStore.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSlider.h"
#include "engine/ui/UiText.h"
#include "game/menu/InGameMusicScript.h"
#include "game/menu/Menu.h"
#include "game/menu/MenuScript.h"
#include "game/menu/SettingsScript.h"
#include "game/persistence/LevelStats.h"
#include "game/persistence/Saver.h"
#include "game/persistence/SharedState.h"

using tovrel::Object;

namespace {

// Each test gets its own store, haptics recorder and engine. SetUp only registers the scenes; the
// menu is built when open() loads it, so withMusic has to be set before open(), and a test can
// open the menu several times with different progress.
class SmallMenu : public ::testing::Test {
protected:
    void SetUp() override {
        tovrel::log::setStderr(false);
        resetSharedState();
        store.emplace();
        haptics = tovrel::Haptics::record();
        engine = std::make_unique<tovrel::Engine>();
        tovrel::installHeadlessBackends(*engine);
        // These are the level scenes that exist for a test. Level2 is left out, which gives the
        // continue button a level to name but no scene to load.
        for (const char* name : {"Level0", "Level1", "Level3", "ZGLevel4", "ZGLevel29", "Wave"})
            engine->scenes().add(name, [](tovrel::Engine& e, tovrel::Scene&) { e.createObject("Ground"); });
        engine->scenes().add("GoodMenu", [this](tovrel::Engine& e, tovrel::Scene&) {
            if (withMusic) {
                Object& o = e.createObject("Music");
                o.tag = InGameMusicScript::TAG;
                o.addComponent<tovrel::AudioSource>();
                auto& m = o.addComponent<InGameMusicScript>();
                m.menuMusic = tovrel::AudioClip::silent("menu", 300);
                m.normalLevelSong1 = tovrel::AudioClip::silent("normal1", 100);
                m.normalLevelSong2 = tovrel::AudioClip::silent("normal2", 100);
                m.zgLevelSong1 = tovrel::AudioClip::silent("zg1", 100);
                m.zgLevelSong2 = tovrel::AudioClip::silent("zg2", 100);
                m.infMusic = tovrel::AudioClip::silent("inf", 100);
            }
            Object& label = e.createObject("Label");
            label.addComponent<tovrel::UiText>();
            Object& button = e.createObject("Continue");
            button.addComponent<Menu>().currentLevelText.reset(&label);
            e.createObject("Menu").addComponent<MenuScript>();
            Object& settings = e.createObject("Settings");
            Object& slider = e.createObject("MusicSlider", &settings);
            slider.addComponent<tovrel::UiRect>();
            slider.addComponent<tovrel::UiSlider>();
            settings.addComponent<SettingsScript>().musicSliderGO.reset(&slider);
        });
    }
    // The engine goes first, so whatever its objects still do while they are destroyed happens
    // with the recording haptics and the test's store in place.
    void TearDown() override {
        engine.reset();
        tovrel::Haptics::setBackend(nullptr);
        store.reset();
        tovrel::log::setStderr(true);
    }
    void open() {
        ASSERT_TRUE(engine->loadSceneNow("GoodMenu"));
        engine->frame(1.0f / 60.0f);
    }
    void complete(const std::vector<int>& levels) {
        for (int n : levels) Saver::SaveLevelStats(LevelStats{n, true, 10.0f});
    }
    std::string label() { return engine->findPath("Label")->getComponent<tovrel::UiText>()->text; }
    // An absent player, source or clip gives an empty string, so asking for the song is no crash
    // in a menu built without music.
    std::string song() {
        InGameMusicScript* m = InGameMusicScript::find(*engine);
        if (!m || !m->audioSource() || !m->audioSource()->clip) return "";
        return m->audioSource()->clip->name();
    }

    bool withMusic = true;
    std::optional<tovrel::PreferenceStore::ScopedGlobal> store;
    std::shared_ptr<tovrel::RecordingHaptics> haptics;
    std::unique_ptr<tovrel::Engine> engine;
};

// The label names the level it opens by its title number (the summary's and the selector's):
// level 4 is "LEVEL 5".
TEST_F(SmallMenu, ContinueNamesAndLoadsTheLastOfTheUnbrokenRunOfCompletedLevels) {
    // An empty scene stands for no load being requested, and songPrefix is what the playing clip's
    // name must begin with after the click.
    struct Case {
        std::vector<int> completed;
        const char* label;
        const char* scene;
        const char* songPrefix;
    };
    const auto all = [] {
        std::vector<int> levels(30);
        for (int i = 0; i < 30; ++i) levels[i] = i;
        return levels;
    };
    // For {0, 1, 3} the run is 0, 1 and stops at the missing 2, so level 1 is offered as "LEVEL 2"
    // and the completed 3 does not count.
    for (const Case& c : {
             Case{{}, "TUTORIAL", "Level0", "normal"},        // nothing completed: the tutorial
             Case{{0}, "TUTORIAL", "Level0", "normal"},
             Case{{0, 1, 3}, "LEVEL 2", "Level1", "normal"},  // the gap at 2 ends the run
             Case{{0, 1, 2, 3, 4}, "LEVEL 5", "ZGLevel4", "zg"},  // a zero-gravity level loads too
             Case{{0, 1, 2}, "LEVEL 3", "", "menu"},        // no scene of level 2: nothing happens
             Case{all(), "LEVEL 30", "ZGLevel29", "zg"},    // the whole campaign: the last level
         }) {
        SCOPED_TRACE(c.label + std::string(" ") + c.scene);
        // The store is replaced for each case, so levels completed in one do not lengthen the run
        // of the next.
        store.reset();
        store.emplace();
        complete(c.completed);
        open();
        EXPECT_EQ(label(), c.label);
        engine->findPath("Continue")->getComponent<Menu>()->playClicked();
        // The click only asks for the load, so the request is read here, before the frame below
        // runs.
        EXPECT_EQ(engine->pendingSceneLoad(), c.scene);
        // Searching backwards from position 0 can only match at the start, so this tests a prefix:
        // normal1 and normal2 both pass, as the level's song is drawn at random. Where no scene
        // exists the menu song must still be on.
        EXPECT_EQ(song().rfind(c.songPrefix, 0), 0u) << song();
        engine->frame(1.0f / 60.0f);
    }
}

TEST_F(SmallMenu, WithoutAMusicPlayerFreePlayAndTheMusicSliderLogOneLineAndGoOn) {
    withMusic = false;
    InGameMusicScript* before = InGameMusicScript::singleton();
    // With a player present the missing-player line would not be logged and the counts below would
    // not hold.
    if (before) GTEST_SKIP() << "a music player from an earlier test survives in this process";
    open();
    // Capture starts after open(), so lines logged while the menu loads are not counted.
    tovrel::log::startCapture();
    engine->findPath("Menu")->getComponent<MenuScript>()->playWaveInf();
    auto lines = tovrel::log::stopCapture();
    EXPECT_EQ(engine->pendingSceneLoad(), "Wave");
    EXPECT_EQ(lines.size(), 1u);
    engine->frame(1.0f / 60.0f);
    // The slider belongs to the menu scene, so the menu is loaded again after the move to Wave.
    open();
    tovrel::log::startCapture();
    engine->findPath("Settings")->getComponent<SettingsScript>()->MusicVolumeControl(0.25f);
    lines = tovrel::log::stopCapture();
    // An assertion, because lines[0] is read next. Besides the volume line, exactly one more is
    // allowed.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "info: volmus is: 0.25");
}

}  // namespace
