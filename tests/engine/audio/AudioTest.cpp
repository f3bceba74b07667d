/*
 * Checks sound sources, clip loading and the mixer backend by running an engine one fixed step at
 * a time, so a clip ends after a known number of frames. The first tests use a silent backend for
 * timing and a counting backend for the calls it receives. The clip tests write or read sound
 * files and compare their lengths with those SDL and stb_vorbis report. The last ones start the
 * real mixer with SDL's dummy driver or with a driver that does not exist. Log capture,
 * environment variables and the clip cache belong to the whole process, so they are set before the
 * code that reads them.
 */
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TempDir.h"
#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>
#include "engine/audio/AudioSource.h"
#include "engine/audio/NullAudio.h"
#include "engine/audio/SdlMixerAudio.h"
#include "engine/scene/Object.h"
#include "engine/services/Log.h"

using namespace tovrel;

namespace {

// Counts what a backend is asked to do.
class SpyAudio : public AudioSystem {
public:
    // Only changes of state that reach the backend are counted, so a repeated pause or stop shows
    // up as a count that is too high.
    int starts = 0, stops = 0, pauses = 0, resumes = 0;
    // Holds the volume at each start and at each later change, in order. A test can compare the
    // whole history, and an unwanted extra update fails it too.
    std::vector<float> volumes;

protected:
    void backendStart(Voice& v) override {
        ++starts;
        volumes.push_back(v.volume);
    }
    void backendStop(Voice&) override { ++stops; }
    void backendPause(Voice&) override { ++pauses; }
    void backendResume(Voice&) override { ++resumes; }
    void backendVolume(Voice& v) override { volumes.push_back(v.volume); }
};

// The audio system under test is registered under its own type and again as AudioSystem, its base
// type. Tests can then reach members that only the concrete class has, such as the counters of
// SpyAudio.
template <class A>
struct AudioFixture : ::testing::Test {
    Engine engine;
    // Borrowed: the engine takes ownership in SetUp, so this pointer is good for as long as the
    // fixture's engine lives.
    A* audio = nullptr;
    void SetUp() override {
        audio = &engine.addSystem(std::make_unique<A>());
        engine.aliasSystem<AudioSystem>(*audio);
        engine.resetScene("Test");
    }
    // The clip has a length but no sound file behind it, so these tests need no files. Nothing
    // starts by itself here: the caller plays the source or sets playOnAwake before the first
    // frame.
    AudioSource& source(float clipSeconds, const char* name = "src") {
        auto& s = engine.createObject(name).template addComponent<AudioSource>();
        s.clip = AudioClip::silent("clip", clipSeconds);
        return s;
    }
    // With the default step ten frames make one second, which is how the frame counts below relate
    // to clip lengths.
    void frames(int n, float dt = 0.1f) {
        for (int i = 0; i < n; ++i) engine.frame(dt);
    }
};

using NullAudioTest = AudioFixture<NullAudio>;
using SpyAudioTest = AudioFixture<SpyAudio>;

// If the time scale applied, ten frames would advance the sound by 10 * 0.1 * 0.05 = 0.05 s and it
// would still be playing. In unscaled time nine frames reach 0.9 s and the tenth ends the clip.
TEST_F(NullAudioTest, PlayingEndsAfterTheClipLengthInRealTime) {
    auto& s = source(1.0f);
    engine.time().timeScale = 0.05f;  // sound ignores the time scale
    s.play();
    EXPECT_TRUE(s.isPlaying());
    frames(9);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_NEAR(s.time(), 0.9f, 1e-4);
    frames(1);
    EXPECT_FALSE(s.isPlaying());
    // A finished source goes back to the start instead of staying at the clip's length, and its
    // voice is given up.
    EXPECT_EQ(s.time(), 0);
    EXPECT_EQ(audio->activeVoices(), 0);
}

// The 20 paused frames are 2 s, twice the clip, so a clock that kept running would have ended it.
// The place stays at 0.4 s; five more frames reach 0.9 s and the sixth ends the clip.
TEST_F(NullAudioTest, PauseKeepsThePlaceAndUnpauseGoesOn) {
    auto& s = source(1.0f);
    s.play();
    frames(4);
    s.pause();
    EXPECT_FALSE(s.isPlaying());
    EXPECT_TRUE(s.isPaused());
    frames(20);
    EXPECT_NEAR(s.time(), 0.4f, 1e-4);
    s.unpause();
    EXPECT_TRUE(s.isPlaying());
    frames(5);
    EXPECT_TRUE(s.isPlaying());
    frames(1);
    EXPECT_FALSE(s.isPlaying());
    s.unpause();  // no effect on a source that is not paused
    EXPECT_FALSE(s.isPlaying());
}

// The second play() comes at 0.8 s and starts over: without the restart the next eight frames
// would reach 1.6 s, past the end. With the loop on, 35 frames are 3.5 s, which is three full
// rounds and 0.5 s into the fourth.
TEST_F(NullAudioTest, PlayRestartsStopEndsLoopRuns) {
    auto& s = source(1.0f);
    s.play();
    frames(8);
    s.play();
    frames(8);
    EXPECT_TRUE(s.isPlaying());
    s.stop();
    EXPECT_FALSE(s.isPlaying());
    s.loop = true;
    s.play();
    frames(35);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_NEAR(s.time(), 0.5f, 1e-3);
}

// A clip of zero length would end as soon as it began, and a source may have no clip at all. In
// both cases play() must leave the source not playing, without a crash.
TEST_F(NullAudioTest, NoClipOrAnEmptyClipNeverPlays) {
    auto& a = source(0.0f, "empty");
    a.play();
    EXPECT_FALSE(a.isPlaying());
    auto& b = source(1.0f, "none");
    b.clip.reset();
    b.play();
    EXPECT_FALSE(b.isPlaying());
}

// Pausing the whole system is kept apart from pausing one source. The 30 frames are 3 s against
// clips of 1 s, so a clock that ran on would have ended the first source. No frame runs before
// pauseAll(), which is why its time is still 0 afterwards.
TEST_F(NullAudioTest, PauseAllStopsEveryClockUntilResumed) {
    auto& a = source(1.0f, "a");
    auto& b = source(1.0f, "b");
    a.play();
    b.play();
    b.pause();
    audio->pauseAll();
    EXPECT_TRUE(audio->allPaused());
    EXPECT_TRUE(a.isPlaying());  // still its song; only the device waits
    frames(30);
    audio->resumeAll();
    EXPECT_TRUE(a.isPlaying());
    EXPECT_TRUE(b.isPaused());  // paused by itself before: stays paused
    EXPECT_NEAR(a.time(), 0.0f, 1e-4);
}

// One source loses its object and the other is only deactivated; one frame later neither may hold
// a voice. Activating the object again does not bring the sound back, so a caller that wants it
// has to play it again.
TEST_F(NullAudioTest, DestroyedOrDeactivatedSourcesFallSilent) {
    auto& a = source(5.0f, "a");
    auto& b = source(5.0f, "b");
    a.play();
    b.play();
    engine.destroy(a.object());
    b.object().setActive(false);
    frames(1);
    EXPECT_EQ(audio->activeVoices(), 0);
    b.object().setActive(true);
    EXPECT_FALSE(b.isPlaying());
}

// The flag is set after the component has been added, so it must not be read before the first
// frame; otherwise a scene builder could not set it in the usual way.
TEST_F(NullAudioTest, PlayOnAwakeStartsBeforeTheFirstFrame) {
    auto& s = source(1.0f);
    s.playOnAwake = true;
    frames(1);
    EXPECT_TRUE(s.isPlaying());
}

// Both sources start by themselves in the menu, but only the music's object is kept when the next
// scene loads. Three frames before the load and three after it give 0.6 s, so the load neither
// restarts the song nor adds time to it.
TEST_F(NullAudioTest, MusicOnAPersistentObjectPlaysAcrossSceneLoads) {
    // Both pointers are filled in when the "Menu" builder runs, so they are null until that scene
    // has been loaded. The one to the effect must not be used after the second load.
    AudioSource* effect = nullptr;
    AudioSource* music = nullptr;
    engine.scenes().add("Menu", [&](Engine& e, Scene&) {
        auto& m = e.createObject("Music").addComponent<AudioSource>();
        m.clip = AudioClip::silent("song", 100);
        m.playOnAwake = true;
        e.dontDestroyOnLoad(m.object());
        music = &m;
        auto& fx = e.createObject("Fx").addComponent<AudioSource>();
        fx.clip = AudioClip::silent("hit", 100);
        fx.playOnAwake = true;
        effect = &fx;
    });
    engine.scenes().add("Level0", [](Engine& e, Scene&) { e.createObject("Floor"); });
    ASSERT_TRUE(engine.loadSceneNow("Menu"));
    frames(3);
    ASSERT_TRUE(music->isPlaying());
    ASSERT_TRUE(effect->isPlaying());
    // A plain pointer could not tell whether the object outlived the load. The handle is taken
    // before it and tested after it.
    Handle<AudioSource> keep(music);
    ASSERT_TRUE(engine.loadSceneNow("Level0"));
    frames(3);
    ASSERT_TRUE(keep);
    EXPECT_TRUE(keep->isPlaying());
    EXPECT_NEAR(keep->time(), 0.6f, 1e-3);
    EXPECT_EQ(audio->activeVoices(), 1);  // the menu's effect went with its scene
}

// The four entries are the start volume 1.7 held to 1, then 0.25, then 0 for the mute, then 0.25 *
// 0.5 = 0.125. The first frame adds nothing because the volume has not changed since the start.
// The master volume and the unmute change together before one frame, so they arrive as a single
// update.
TEST_F(SpyAudioTest, VolumeIsClampedAndChangesApplyWhilePlaying) {
    auto& s = source(2.0f);
    s.volume = 1.7f;
    s.play();
    frames(1);
    s.volume = 0.25f;
    frames(1);
    s.mute = true;
    frames(1);
    audio->setMasterVolume(0.5f);
    s.mute = false;
    frames(1);
    std::vector<float> expected{1.0f, 0.25f, 0.0f, 0.125f};
    EXPECT_EQ(audio->volumes, expected);
    EXPECT_EQ(audio->starts, 1);
}

// No frame runs in this test, so each call has to reach the backend at once. The second pause()
// and the second stop() change nothing and are not passed on. resumeAll() must leave the source
// paused, because it was paused by its own call; the one resume comes from unpause().
TEST_F(SpyAudioTest, BackendSeesPausesAndStopsOnce) {
    auto& s = source(2.0f);
    s.play();
    s.pause();
    s.pause();
    audio->pauseAll();  // already paused: nothing more to pause
    audio->resumeAll();
    s.unpause();
    s.stop();
    s.stop();
    EXPECT_EQ(audio->pauses, 1);
    EXPECT_EQ(audio->resumes, 1);
    EXPECT_EQ(audio->stops, 1);
}

// A one-second mono 16-bit WAV of silence.
void writeWav(const std::filesystem::path& p, int rate, int seconds) {
    // The length follows the parameter: 8000 Hz for 2 s gives 8000 * 2 * 2 = 32000 bytes of data
    // after a header of 44 bytes. The stream is closed on return, so the file is complete when a
    // test opens it.
    std::ofstream f(p, std::ios::binary);
    // Integers are written in the machine's own byte order, which has to be little-endian to match
    // the WAV format.
    auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    uint32_t data = static_cast<uint32_t>(rate * seconds * 2);
    f.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data chunk's header make 36, and the samples come on top.
    u32(36 + data);
    f.write("WAVEfmt ", 8);
    // Sixteen bytes of plain PCM format follow: format tag 1, one channel, the rate, the bytes per
    // second, 2 bytes per sample frame and 16 bits per sample. The rate times 2 must agree with
    // the last two.
    u32(16);
    u16(1);
    u16(1);
    u32(static_cast<uint32_t>(rate));
    u32(static_cast<uint32_t>(rate * 2));
    u16(2);
    u16(16);
    f.write("data", 4);
    u32(data);
    std::vector<char> zeros(data, 0);
    f.write(zeros.data(), data);
}

// Points clip loading by name at a fresh folder. The cache is cleared before a test so that no
// clip of the same name is taken over from earlier, and after it so that none stays behind for a
// folder that is gone. Standard error is quiet in between, since some of these tests provoke
// messages.
struct ClipFiles : ::testing::Test {
    TestTempDir folder{"audio"};
    // A reference into the member above, so the folder has to be declared first: members are
    // initialized in order of declaration.
    const std::filesystem::path& dir = folder.path();
    void SetUp() override {
        std::filesystem::create_directories(dir / "audio");
        setenv("TOVREL_GENERATED_DIR", dir.c_str(), 1);
        AudioClip::clearCache();
        log::setStderr(false);
    }
    void TearDown() override {
        log::setStderr(true);
        unsetenv("TOVREL_GENERATED_DIR");
        AudioClip::clearCache();
    }
};

// The name is given without folder or extension. The second load must return the very same object,
// not an equal copy.
TEST_F(ClipFiles, LoadsLengthFromWavAndSharesTheClip) {
    writeWav(dir / "audio" / "hit.wav", 8000, 2);
    auto a = AudioClip::load("hit");
    EXPECT_NEAR(a->length(), 2.0f, 1e-4);
    EXPECT_TRUE(a->hasFile());
    EXPECT_EQ(AudioClip::load("hit").get(), a.get());
}

// Three lines are expected: one for the missing name although it is loaded twice, one for the
// broken file although its length is asked for twice, and one for the name that climbs out of the
// folder. Callers get a clip object in each case, with length 0, so they need no null check.
TEST_F(ClipFiles, MissingBadAndUnsafeNamesGiveSilentClipsAndOneLine) {
    std::ofstream(dir / "audio" / "broken.ogg") << "not an ogg file";
    log::startCapture();
    auto missing = AudioClip::load("music_menu");
    AudioClip::load("music_menu");
    auto broken = AudioClip::load("broken");
    auto unsafe = AudioClip::load("../../etc/passwd");
    EXPECT_EQ(missing->length(), 0);
    // An unreadable file is found out when its length is first needed, and said once.
    EXPECT_EQ(broken->length(), 0);
    EXPECT_EQ(broken->length(), 0);
    // Asked after length() on purpose: the failed read is what makes the clip count as having no
    // file.
    EXPECT_FALSE(broken->hasFile());
    EXPECT_EQ(unsafe->length(), 0);
    EXPECT_FALSE(unsafe->hasFile());
    auto lines = log::stopCapture();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("music_menu"), std::string::npos);
}

// The length comes from the header alone, with no audio library; it must agree with what SDL
// reads from the same file, for the game's own sounds and for headers other writers make.
TEST_F(ClipFiles, AWavLengthFromItsHeaderAgreesWithSdl) {
    // Seconds are the decoded bytes divided by the bytes of one sample frame and by the rate:
    // 44100 bytes of 16-bit stereo at 22050 Hz are 44100 / 4 / 22050 = 0.5 s. A file SDL cannot
    // read gives -1, which the check on each file below turns into a failure.
    auto sdlSeconds = [](const std::filesystem::path& file) {
        SDL_AudioSpec format;
        Uint8* buf = nullptr;
        Uint32 len = 0;
        if (!SDL_LoadWAV(file.c_str(), &format, &buf, &len)) return -1.0;
        SDL_FreeWAV(buf);
        return static_cast<double>(len) / (SDL_AUDIO_BITSIZE(format.format) / 8 * format.channels) / format.freq;
    };
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // With the error code a missing folder yields an empty loop instead of an exception, and the
    // check for an empty list then reports it.
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(TOVREL_BUILD_DIR) / "content/audio", ec))
        if (e.path().extension() == ".wav") files.push_back(e.path());
    EXPECT_FALSE(files.empty());
    // Stereo 16-bit at 22050 Hz, a LIST chunk of odd size before the data, and a data size left
    // at its largest by a writer that never came back to it.
    const std::filesystem::path odd = dir / "odd.wav";
    {
        std::ofstream f(odd, std::ios::binary);
        auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
        f.write("RIFF", 4);
        u32(0xFFFFFFFFu);
        f.write("WAVEfmt ", 8);
        // Two bytes longer than the plain PCM format chunk: the last field is the size of an
        // extension, here 0. A reader that assumes 16 bytes would look for the next chunk in the
        // wrong place.
        u32(18);
        for (uint16_t v : {1, 2}) u16(v);
        u32(22050);
        u32(22050 * 4);
        for (uint16_t v : {4, 16, 0}) u16(v);
        f.write("LIST", 4);
        // The size counts three bytes, but RIFF chunks start at even offsets, so a fourth byte
        // pads it. A reader that skips just three would miss the "data" chunk by one byte.
        u32(3);
        f.write("abc\0", 4);
        f.write("data", 4);
        u32(0xFFFFFFFFu);
        // Half a second of samples. Since the data size in the header is useless, the length has
        // to come from the bytes really present.
        std::vector<char> samples(22050 * 4 / 2, 0);
        f.write(samples.data(), static_cast<std::streamsize>(samples.size()));
    }
    files.push_back(odd);
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        auto clip = AudioClip::fromFile(file.stem().string(), file);
        ASSERT_GT(sdlSeconds(file), 0);
        EXPECT_FLOAT_EQ(clip->length(), static_cast<float>(sdlSeconds(file)));
    }
    // The signature is right but there is no format chunk and no data size, so no length can be
    // worked out and it must be 0.
    std::ofstream(dir / "notwav.wav") << "RIFF....WAVEdata";
    EXPECT_EQ(AudioClip::fromFile("notwav", dir / "notwav.wav")->length(), 0);
}

// A song's length comes from its pages alone; it must be what the decoder reports, to the bit.
TEST_F(ClipFiles, AnOggLengthFromItsPagesIsTheDecodersToTheBit) {
    std::vector<std::filesystem::path> songs;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(TOVREL_BUILD_DIR) / "content/audio", ec))
        if (e.path().extension() == ".ogg") songs.push_back(e.path());
    ASSERT_FALSE(songs.empty());
    for (const auto& song : songs) {
        SCOPED_TRACE(song.string());
        int err = 0;
        stb_vorbis* v = stb_vorbis_open_filename(song.c_str(), &err, nullptr);
        ASSERT_TRUE(v);
        const float decoded = stb_vorbis_stream_length_in_seconds(v);
        stb_vorbis_close(v);
        EXPECT_GT(decoded, 1.0f);
        // An exact comparison of floats, so the page-based length has to be calculated and rounded
        // just as the decoder does it; a result that is merely close fails.
        EXPECT_EQ(AudioClip::fromFile(song.stem().string(), song)->length(), decoded);
    }
    // A song cut short ends on a page that does not hold together: the whole page before it counts.
    std::ifstream whole(songs.front(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(whole)), {});
    std::ofstream(dir / "cut.ogg", std::ios::binary) << bytes.substr(0, bytes.size() - 100);
    const float cut = AudioClip::fromFile("cut", dir / "cut.ogg")->length();
    EXPECT_GT(cut, 0.0f);
    EXPECT_LT(cut, AudioClip::fromFile(songs.front().stem().string(), songs.front())->length());
    // Bytes after the last page (a tag, a torn copy) put it beyond the short tail read first.
    std::ofstream(dir / "trailer.ogg", std::ios::binary) << bytes << std::string(10000, '\0');
    EXPECT_EQ(AudioClip::fromFile("trailer", dir / "trailer.ogg")->length(),
              AudioClip::fromFile(songs.front().stem().string(), songs.front())->length());
    // Twenty bytes are less than one Ogg page header, which takes 27, so there is no whole page to
    // fall back on.
    std::ofstream(dir / "head.ogg", std::ios::binary) << bytes.substr(0, 20);
    EXPECT_EQ(AudioClip::fromFile("head", dir / "head.ogg")->length(), 0);
}

TEST(SdlMixerAudioTest, WithoutADeviceTheGamePlaysSilently) {
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    log::setStderr(false);
    log::startCapture();
    {
        Engine engine;
        auto& audio = engine.addSystem(std::make_unique<SdlMixerAudio>());
        engine.aliasSystem<AudioSystem>(audio);
        EXPECT_FALSE(audio.audible());
        auto& s = engine.createObject("s").addComponent<AudioSource>();
        s.clip = AudioClip::silent("c", 0.5f);
        s.play();
        EXPECT_TRUE(s.isPlaying());
        for (int i = 0; i < 5; ++i) engine.frame(0.1f);
        EXPECT_FALSE(s.isPlaying());
    }
    auto lines = log::stopCapture();
    log::setStderr(true);
    unsetenv("SDL_AUDIODRIVER");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("without sound"), std::string::npos);
}

// Eleven frames are 1.1 s, just past the tone of one second. The pause and unpause between them
// must neither lose the sound nor keep it from ending.
TEST(SdlMixerAudioTest, PlaysAFileOnTheDummyDevice) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    TestTempDir folder("mixer");
    const std::filesystem::path& dir = folder.path();
    writeWav(dir / "tone.wav", 22050, 1);
    {
        Engine engine;
        auto& audio = engine.addSystem(std::make_unique<SdlMixerAudio>());
        engine.aliasSystem<AudioSystem>(audio);
        if (!audio.audible()) GTEST_SKIP() << "no dummy audio driver";
        auto& s = engine.createObject("s").addComponent<AudioSource>();
        s.clip = AudioClip::fromFile("tone", dir / "tone.wav");
        s.play();
        EXPECT_TRUE(s.isPlaying());
        s.pause();
        s.unpause();
        for (int i = 0; i < 11; ++i) engine.frame(0.1f);
        EXPECT_FALSE(s.isPlaying());
    }
    unsetenv("SDL_AUDIODRIVER");
}

TEST(SdlMixerAudioTest, EachSongStartedIsNamedInTheLog) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    TestTempDir folder("mixer");
    const std::filesystem::path& dir = folder.path();
    // Cutting off the fraction and adding one gives a whole number above the limit, so both songs
    // are long enough to be streamed.
    const int seconds = static_cast<int>(SdlMixerAudio::kStreamFromSeconds) + 1;
    writeWav(dir / "song_a.wav", 8000, seconds);
    writeWav(dir / "song_b.wav", 8000, seconds);
    writeWav(dir / "tone.wav", 8000, 1);
    log::setStderr(false);
    {
        Engine engine;
        auto& audio = engine.addSystem(std::make_unique<SdlMixerAudio>());
        engine.aliasSystem<AudioSystem>(audio);
        if (!audio.audible()) {
            // Skipping leaves the test function at once, so standard error has to be turned on
            // again first.
            log::setStderr(true);
            GTEST_SKIP() << "no dummy audio driver";
        }
        auto& music = engine.createObject("music").addComponent<AudioSource>();
        auto& effect = engine.createObject("effect").addComponent<AudioSource>();
        effect.clip = AudioClip::fromFile("tone", dir / "tone.wav");
        // Capture begins after the mixer has started, so its startup messages are not in the list.
        // The exact comparison below also shows that the short effect is not named.
        log::startCapture();
        music.clip = AudioClip::fromFile("song_a", dir / "song_a.wav");
        music.play();
        effect.play();
        engine.frame(0.1f);
        music.stop();
        music.clip = AudioClip::fromFile("song_b", dir / "song_b.wav");
        music.play();
        engine.frame(0.1f);
        auto lines = log::stopCapture();
        EXPECT_EQ(lines, (std::vector<std::string>{"info: Music: song_a", "info: Music: song_b"}));
    }
    log::setStderr(true);
    unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
