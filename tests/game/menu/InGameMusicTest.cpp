/*
 * Runs the music player through scene loads and fixed frames with silent clips, and checks which
 * clip is set, how far it has played and how loud it is. Loading the menu builds a player; the
 * first becomes the singleton and outlives later loads, while the copies that come with later menu
 * loads are dropped. A test usually calls startGame(), then one of the player's entries, then
 * run() to let time pass until a pending switch shows as another clip name. The helpers source()
 * and playing() go through the singleton, so they need a player with a source to exist first.
 */
#include "engine/backends/Backends.h"
#include "game/menu/InGameMusicScript.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/audio/NullAudio.h"
#include "engine/math/Random.h"
#include "engine/scene/Engine.h"
#include "engine/services/Log.h"
#include "engine/store/PreferenceStore.h"
#include "game/persistence/Saver.h"

using tovrel::AudioClip;
using tovrel::AudioClipPtr;
using tovrel::AudioSource;

namespace {

// Twenty frames make a second, so the waits used below, such as 0.3 s or 18.5 s, are whole numbers
// of frames.
constexpr float kFrame = 0.05f;  // seconds

// Songs of distinct lengths, so the clip that plays tells where in the cycle the player is.
struct Songs {
    AudioClipPtr menu = AudioClip::silent("menu", 30);
    AudioClipPtr normal1 = AudioClip::silent("normal1", 10);
    AudioClipPtr normal2 = AudioClip::silent("normal2", 20);
    AudioClipPtr zg1 = AudioClip::silent("zg1", 7);
    AudioClipPtr zg2 = AudioClip::silent("zg2", 8);
    AudioClipPtr inf = AudioClip::silent("inf", 12);
    AudioClipPtr infZG = AudioClip::silent("infZG", 13);
};

// The scenes are registered in SetUp but nothing is loaded there, so a test can change songs or
// register other scenes before the player comes up.
class InGameMusicTest : public ::testing::Test {
protected:
    void SetUp() override {
        tovrel::log::setStderr(false);
        tovrel::installHeadlessBackends(engine);
        engine.scenes().add("GoodMenu", [this](tovrel::Engine& e, tovrel::Scene&) { buildMenu(e); });
        engine.scenes().add("Level1", [](tovrel::Engine& e, tovrel::Scene&) { e.createObject("Ground"); });
        engine.scenes().add("ZGLevel2", [](tovrel::Engine& e, tovrel::Scene&) { e.createObject("Ground"); });
    }
    void TearDown() override { tovrel::log::setStderr(true); }

    // Runs at every load of the menu, so each load brings a complete player with the same songs:
    // the first time it is the one that stays, later it is the copy that has to go.
    void buildMenu(tovrel::Engine& e) {
        tovrel::Object& o = e.createObject("InGameMusic");
        o.tag = InGameMusicScript::TAG;
        o.addComponent<AudioSource>();
        auto& m = o.addComponent<InGameMusicScript>();
        m.menuMusic = songs.menu;
        m.normalLevelSong1 = songs.normal1;
        m.normalLevelSong2 = songs.normal2;
        m.zgLevelSong1 = songs.zg1;
        m.zgLevelSong2 = songs.zg2;
        m.infMusic = songs.inf;
        m.infZGMusic = songs.infZG;
    }
    // The menu at first launch, its first frame run.
    InGameMusicScript& startGame() {
        // ASSERT needs a function returning void, so the checks here are EXPECTs. Called again
        // within a test, this loads the menu once more, which puts the surviving player back on
        // the menu song without a pending switch.
        EXPECT_TRUE(engine.loadSceneNow("GoodMenu"));
        engine.frame(kFrame);
        InGameMusicScript* m = InGameMusicScript::singleton();
        EXPECT_NE(m, nullptr);
        return *m;
    }
    // The seconds are real time: timeScale acts inside the engine's frame, not on the number of
    // frames. Rounding keeps a quotient just under a whole number from losing a frame; 0.75 s
    // gives 15.
    void run(float seconds) {
        for (int i = 0, n = static_cast<int>(std::lround(seconds / kFrame)); i < n; ++i) engine.frame(kFrame);
    }
    AudioSource& source() { return *InGameMusicScript::singleton()->audioSource(); }
    // Names the clip that is set, even when it is paused, stopped or has run out, so tests check
    // isPlaying() separately.
    std::string playing() {
        AudioSource& s = source();
        return s.clip ? s.clip->name() : "";
    }

    tovrel::PreferenceStore::ScopedGlobal store;
    Songs songs;
    // Declared last and therefore destroyed first, while the songs and the store still exist.
    tovrel::Engine engine;
};

TEST_F(InGameMusicTest, OnePlayerSurvivesEveryLoadAndTheMenuCopyIsDropped) {
    InGameMusicScript& player = startGame();
    EXPECT_EQ(playing(), "menu");
    EXPECT_TRUE(source().isPlaying());
    // The same voice number after each load shows that the song went on instead of being stopped
    // and started again.
    const int voice = source().voice();
    ASSERT_TRUE(player.objectPtr()->persistent());

    for (const char* level : {"Level1", "ZGLevel2", "Level1"}) {
        ASSERT_TRUE(engine.loadSceneNow(level));
        run(1);
        EXPECT_EQ(InGameMusicScript::singleton(), &player) << level;
        EXPECT_EQ(InGameMusicScript::find(engine), &player) << level;
        // The load itself never interrupts the song.
        EXPECT_EQ(source().voice(), voice) << level;
        EXPECT_TRUE(source().isPlaying()) << level;
    }

    player.PlayLevelsMusic();
    // Two seconds in, the switch to the pair's other song is still pending, so the menu load below
    // has something to drop.
    run(2);
    ASSERT_NE(playing(), "menu");
    // Back to the menu twice: its own copy of the player goes, the menu song starts at once and
    // the level song's pending switch is dropped.
    for (int load = 0; load < 2; ++load) {
        ASSERT_TRUE(engine.loadSceneNow("GoodMenu"));
        EXPECT_EQ(playing(), "menu");
        // No frame has run since the load, so the load itself must restart the song. On the second
        // pass the menu song had already played one 0.05 s frame, and a time under 0.01 shows that
        // it began again.
        EXPECT_LT(source().time(), 0.01f);
        EXPECT_FALSE(player.isInvoking());
        EXPECT_EQ(engine.findAllWithTag(InGameMusicScript::TAG).size(), 1u);
        engine.frame(kFrame);
        EXPECT_EQ(engine.persistentRoots().size(), 1u);
        EXPECT_EQ(InGameMusicScript::singleton(), &player);
        EXPECT_TRUE(source().isPlaying());
        // Leaves the menu so that the next pass enters it from a level again.
        ASSERT_TRUE(engine.loadSceneNow("Level1"));
    }
}

TEST_F(InGameMusicTest, MenuCopyWithMoreComponentsAfterThePlayerIsDroppedSafely) {
    InGameMusicScript& player = startGame();
    // The copy's player comes before its source and a child: none of them may be touched
    // after the copy is dropped.
    engine.scenes().add("GoodMenu", [](tovrel::Engine& e, tovrel::Scene&) {
        tovrel::Object& o = e.createObject("InGameMusic");
        o.tag = InGameMusicScript::TAG;
        o.addComponent<InGameMusicScript>().menuMusic = AudioClip::silent("other menu", 5);
        AudioSource& s = o.addComponent<AudioSource>();
        s.clip = AudioClip::silent("other menu", 5);
        // This source and the child's both ask to play on awake, so a copy that came alive would
        // show as extra voices in the count below, and its clip has a name of its own.
        s.playOnAwake = true;
        e.createObject("Child", &o).addComponent<AudioSource>().playOnAwake = true;
    });
    ASSERT_TRUE(engine.loadSceneNow("Level1"));
    ASSERT_TRUE(engine.loadSceneNow("GoodMenu"));
    run(1);
    EXPECT_EQ(InGameMusicScript::singleton(), &player);
    EXPECT_EQ(engine.persistentRoots().size(), 1u);
    EXPECT_EQ(playing(), "menu");
    EXPECT_EQ(engine.system<tovrel::AudioSystem>()->activeVoices(), 1);
}

TEST_F(InGameMusicTest, SongsAlternateOrRepeatInGameTime) {
    struct Case {
        const char* entry;
        const char* first;
        const char* second;  // what starts once `first` has run its length
    };
    for (const Case& c : {Case{"playNormalLevelSong1", "normal1", "normal2"},
                          Case{"playNormalLevelSong2", "normal2", "normal1"},
                          Case{"playZGLevelSong1", "zg1", "zg2"}, Case{"playZGLevelSong2", "zg2", "zg1"},
                          Case{"playInfLevelSong", "inf", "inf"}, Case{"playInfZGLevelSong", "infZG", "infZG"}}) {
        SCOPED_TRACE(c.entry);
        // Loading the menu again clears the previous case's song and its pending switch.
        InGameMusicScript& player = startGame();
        ASSERT_TRUE(player.callMethod(c.entry));
        const float firstLength = source().clipLength();
        // For normal1 of 10 s this stops at 9.5 s, still on the first song. One second more
        // reaches 10.5 s, half a second into normal2, and running normal2's full 20 s from there
        // ends half a second into normal1 again.
        run(firstLength - 0.5f);
        EXPECT_EQ(playing(), c.first);
        EXPECT_GT(source().time(), firstLength - 1.0f);
        run(1.0f);
        EXPECT_EQ(playing(), c.second);
        EXPECT_LT(source().time(), 1.0f);
        const float secondLength = source().clipLength();
        run(secondLength);
        // A pair comes back to its first song; a free-play song starts over again.
        EXPECT_EQ(playing(), c.first);
        EXPECT_LT(source().time(), 1.0f);
    }
}

TEST_F(InGameMusicTest, PendingSwitchCountsGameTimeNotRealTime) {
    InGameMusicScript& player = startGame();
    player.playNormalLevelSong1();
    // Stopped time: the song runs out in real time, but nothing switches.
    engine.time().timeScale = 0;
    // The 10 s clip ends within these 15 s because audio plays in real time, while the switch,
    // counted in game time, has not come any closer.
    run(15);
    EXPECT_EQ(playing(), "normal1");
    EXPECT_FALSE(source().isPlaying());
    EXPECT_TRUE(player.isInvoking());
    // The slow motion at a level's end: 9.5 s of game time take 190 s of real time.
    engine.time().timeScale = 0.05f;
    // At a scale of 0.05 these 180 s are 9 s of game time, short of the 10 s at which normal1
    // switches. The next 20 s add the last one.
    run(180);
    EXPECT_EQ(playing(), "normal1");
    run(20);
    EXPECT_EQ(playing(), "normal2");
    EXPECT_TRUE(source().isPlaying());
}

TEST_F(InGameMusicTest, LevelEntriesDrawEitherSongOfTheirPair) {
    InGameMusicScript& player = startGame();
    struct Case {
        void (InGameMusicScript::*entry)();
        const char* song1;
        const char* song2;
    };
    for (const Case& c : {Case{&InGameMusicScript::PlayLevelsMusic, "normal1", "normal2"},
                          Case{&InGameMusicScript::PlayZGLevelsMusic, "zg1", "zg2"}}) {
        int first = 0, second = 0;
        for (std::uint64_t seed = 0; seed < 40; ++seed) {
            // Fixed seeds repeat the same draws on every run, so the checks that both songs turn
            // up cannot fail by chance.
            tovrel::Random::seed(seed);
            (player.*c.entry)();
            const std::string song = playing();
            first += song == c.song1;
            second += song == c.song2;
        }
        // A sum of 40 means that no seed led to a clip outside the pair.
        EXPECT_EQ(first + second, 40) << c.song1;
        EXPECT_GT(first, 0) << c.song1;
        EXPECT_GT(second, 0) << c.song2;
    }
}

TEST_F(InGameMusicTest, EveryEntryCancelsTheSwitchOfTheSongBefore) {
    struct Case {
        void (InGameMusicScript::*entry)();
        bool plays;
    };
    for (const Case& c : {Case{&InGameMusicScript::PlayMenuMusic, true}, Case{&InGameMusicScript::PlayLevelsMusic, true},
                          Case{&InGameMusicScript::PlayZGLevelsMusic, true},
                          Case{&InGameMusicScript::playInfLevelSong, true},
                          Case{&InGameMusicScript::playInfZGLevelSong, true},
                          Case{&InGameMusicScript::StopMusic, false}}) {
        InGameMusicScript& player = startGame();
        player.playNormalLevelSong1();
        run(5);
        (player.*c.entry)();
        // Read after the entry instead of listed in the case, because two of the entries draw
        // their song at random.
        const std::string chosen = playing();
        // normal1 would have switched at 10 s; every chosen song lasts longer than the 6 s left.
        run(6);
        // The run ends 11 s after normal1 began, past its switch at 10 s, but only 6 s into the
        // new song; the shortest possible choice, zg1, lasts 7 s and has not switched by itself.
        EXPECT_EQ(playing(), chosen);
        EXPECT_EQ(source().isPlaying(), c.plays) << chosen;
        if (!c.plays) {
            // Checked for StopMusic alone, since an entry that plays a song may have a switch of
            // its own pending.
            EXPECT_FALSE(player.isInvoking());
        }
    }
}

TEST_F(InGameMusicTest, PauseKeepsThePendingSwitch) {
    InGameMusicScript& player = startGame();
    player.playNormalLevelSong1();
    run(4);
    player.PauseMusic();
    EXPECT_FALSE(source().isPlaying());
    EXPECT_TRUE(source().isPaused());
    const float pausedAt = source().time();
    run(2);
    // Two seconds of frames leave the position unchanged, so a paused song later continues from
    // where it stood.
    EXPECT_FLOAT_EQ(source().time(), pausedAt);
    player.ResumeMusic();
    EXPECT_TRUE(source().isPlaying());
    // Unpausing a source that plays changes nothing.
    player.ResumeMusic();
    EXPECT_TRUE(source().isPlaying());
    player.PauseMusic();
    // The switch falls due while paused and starts the next song.
    run(5);
    // The 4 s before the first pause, 2 s during it and 5 s here make 11 s of game time, past
    // normal1's 10 s, although the song itself had only reached about 4 s.
    EXPECT_EQ(playing(), "normal2");
    EXPECT_TRUE(source().isPlaying());
}

TEST_F(InGameMusicTest, MissingSongsNeverSpinTheSwitch) {
    InGameMusicScript& player = startGame();
    // A clip of length 0 would make its switch due at once, and with both songs of the pair empty
    // each switch would lead straight to the next. The null free-play song covers the other way a
    // song can be missing.
    player.normalLevelSong1 = AudioClip::silent("missing1", 0);
    player.normalLevelSong2 = AudioClip::silent("missing2", 0);
    player.infMusic = nullptr;
    for (auto entry : {&InGameMusicScript::playNormalLevelSong1, &InGameMusicScript::playInfLevelSong}) {
        (player.*entry)();
        EXPECT_FALSE(player.isInvoking());
        run(1);
        EXPECT_FALSE(source().isPlaying());
    }
    // One song of a pair missing: the other one repeats.
    player.normalLevelSong2 = songs.normal2;
    // The entry asks for normal1, which is still empty, and normal2 must take its place.
    player.playNormalLevelSong1();
    run(1);
    EXPECT_EQ(playing(), "normal2");
    // This brings normal2 to 19.5 s of its 20. The following second passes its end, and a time
    // under 1 s with the same name shows that it started over.
    run(18.5f);
    EXPECT_GT(source().time(), 19.0f);
    run(1);
    EXPECT_EQ(playing(), "normal2");
    EXPECT_LT(source().time(), 1.0f);
}

TEST_F(InGameMusicTest, VolumeFollowsTheStoredMusicSetting) {
    struct Case {
        std::optional<float> stored;
        float sourceVolume;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The source gets the setting times 0.6, so 0.5 gives 0.3. Settings outside 0 to 1 are held to
    // that range, 4 counting as 1 and -1 as 0, while an absent or NaN setting counts as full
    // volume.
    for (const Case& c : {Case{std::nullopt, 0.6f}, Case{1.0f, 0.6f}, Case{0.0f, 0.0f}, Case{0.5f, 0.3f},
                          Case{4.0f, 0.6f}, Case{-1.0f, 0.0f}, Case{nan, 0.6f}}) {
        // Stands in for the fixture's store during this pass, so the nullopt case finds no stored
        // volume from an earlier one.
        tovrel::PreferenceStore::ScopedGlobal fresh;
        if (c.stored) Saver::saveMusicVolume(*c.stored);
        // A new run of the game: no player yet.
        if (InGameMusicScript* old = InGameMusicScript::singleton()) engine.destroy(old->object());
        // The destroyed player must give up the singleton at once, without a frame, or the next
        // menu would not bring up a new one.
        ASSERT_EQ(InGameMusicScript::singleton(), nullptr);
        ASSERT_TRUE(engine.loadSceneNow("GoodMenu"));
        // No frame runs between the load and this check, so the stored volume has to be applied
        // during the load.
        EXPECT_FLOAT_EQ(source().volume, c.sourceVolume) << (c.stored ? std::to_string(*c.stored) : "absent");
    }
    InGameMusicScript& player = startGame();
    for (float v : {0.0f, 0.25f, 1.0f}) {
        player.setVolume(v);
        EXPECT_FLOAT_EQ(source().volume, v * 0.6f);
        EXPECT_FLOAT_EQ(InGameMusicScript::volumeNormalizer(v), v * 0.6f);
    }
}

TEST_F(InGameMusicTest, PlayerWithoutSourceStaysQuiet) {
    engine.scenes().add("Bare", [](tovrel::Engine& e, tovrel::Scene&) {
        tovrel::Object& o = e.createObject("InGameMusic");
        o.tag = InGameMusicScript::TAG;
        o.addComponent<InGameMusicScript>().menuMusic = AudioClip::silent("menu", 30);
    });
    ASSERT_TRUE(engine.loadSceneNow("Bare"));
    InGameMusicScript* player = InGameMusicScript::singleton();
    ASSERT_NE(player, nullptr);
    run(1);
    for (auto entry : {&InGameMusicScript::PlayMenuMusic, &InGameMusicScript::PlayLevelsMusic,
                       &InGameMusicScript::playInfZGLevelSong, &InGameMusicScript::PauseMusic,
                       &InGameMusicScript::ResumeMusic, &InGameMusicScript::StopMusic})
        (player->*entry)();
    player->setVolume(0.5f);
    // The calls above must not have added a source on demand.
    EXPECT_EQ(player->audioSource(), nullptr);
    EXPECT_FALSE(player->isInvoking());
}

}  // namespace

// A pair's switch fades through instead of cutting: the ending song falls silent over the last
// half second before the switch, the next one rises over its first half second; an entry starts
// at full volume at once, and a song that follows itself never dips.
TEST_F(InGameMusicTest, APairSwitchFadesThroughInsteadOfCutting) {
    InGameMusicScript& player = startGame();
    player.setVolume(1.0f);
    player.playNormalLevelSong1();
    EXPECT_FLOAT_EQ(source().volume, 0.6f) << "an entry starts at full volume";
    const float length = source().clipLength();
    // Stops at 9 s, half a second before the fade begins, so the volume must still be full.
    run(length - 1.0f);
    EXPECT_FLOAT_EQ(source().volume, 0.6f);
    // At 9.75 s half of the fade is done, which leaves about half of 0.6.
    run(0.75f);  // a quarter of a second before the switch
    EXPECT_EQ(playing(), "normal1");
    EXPECT_NEAR(source().volume, 0.3f, 0.05f);
    run(0.3f);  // just past it
    EXPECT_EQ(playing(), "normal2");
    EXPECT_LT(source().volume, 0.3f);
    // Now about 0.55 s into normal2, so its half-second rise is over.
    run(0.5f);
    EXPECT_FLOAT_EQ(source().volume, 0.6f);

    player.playInfLevelSong();
    const float inf = source().clipLength();
    // This is inside the last half second, where a song about to give way to its partner would be
    // down to about 0.24.
    run(inf - 0.2f);
    EXPECT_FLOAT_EQ(source().volume, 0.6f) << "the same song again does not fade";
}
