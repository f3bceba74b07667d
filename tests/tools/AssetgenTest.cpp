/*
 * Checks the generated sounds from catalog to file bytes. The catalog tests render every asset
 * they need in parallel and measure the clips for length, level, silence at the ends,
 * repeatability and how they mix in play. The encoder tests feed in small made-up clips and read
 * the result back, by byte offset for WAV and through vorbisfile on an in-memory stream for Ogg.
 */
#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <fstream>
#include <future>
#include <set>
#include <sstream>

#include "engine/audio/Limiter.h"
#include "tools/assetgen/AssetCatalog.h"
#include "tools/assetgen/AudioEncoder.h"
#include "tools/assetgen/SongCatalog.h"

using namespace tovrel::assetgen;

namespace {

// Starts one thread per asset and collects results in catalog order, so clips[i] always belongs to
// assets[i] whichever finishes first. Render functions must therefore be able to run at the same
// time. An exception in one is rethrown by get().
std::vector<Clip> renderAll(const std::vector<Asset>& assets) {
    std::vector<std::future<Clip>> jobs;
    for (const Asset& a : assets) jobs.push_back(std::async(std::launch::async, a.render));
    std::vector<Clip> clips;
    for (auto& j : jobs) clips.push_back(j.get());
    return clips;
}

// Borrows the bytes, which must outlive the decoder. The callbacks keep at between 0 and the size,
// so the subtraction in memRead cannot wrap.
struct MemoryFile {
    const std::vector<uint8_t>* bytes;
    size_t at = 0;
};

// Follows fread: returns whole items, and 0 at the end. With 100 bytes left, a request for 4096
// items of size 1 returns 100.
size_t memRead(void* ptr, size_t size, size_t count, void* source) {
    auto* f = static_cast<MemoryFile*>(source);
    const size_t n = std::min(size * count, f->bytes->size() - f->at);
    std::memcpy(ptr, f->bytes->data() + f->at, n);
    f->at += n;
    return size ? n / size : 0;
}

// Follows fseek: 0 on success, -1 with the position unchanged when the target is out of range.
// Landing exactly on the end is allowed, as vorbisfile seeks there to find the stream's length.
int memSeek(void* source, ogg_int64_t offset, int whence) {
    auto* f = static_cast<MemoryFile*>(source);
    const auto size = static_cast<ogg_int64_t>(f->bytes->size());
    ogg_int64_t to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? static_cast<ogg_int64_t>(f->at) + offset : size + offset;
    if (to < 0 || to > size) return -1;
    f->at = static_cast<size_t>(to);
    return 0;
}

long memTell(void* source) { return static_cast<long>(static_cast<MemoryFile*>(source)->at); }

// Decodes the whole stream back to interleaved floats, the way the game's mixer will read it.
Clip decodeOgg(const std::vector<uint8_t>& bytes) {
    MemoryFile file{&bytes};
    OggVorbis_File vf;
    // The null is the close callback: there is nothing to close, since the caller owns the bytes.
    const ov_callbacks callbacks{memRead, memSeek, nullptr, memTell};
    Clip clip;
    if (ov_open_callbacks(&file, &vf, nullptr, 0, callbacks) != 0) return clip;
    const vorbis_info* info = ov_info(&vf, -1);
    clip.channels = info->channels;
    clip.sampleRate = static_cast<int>(info->rate);
    for (;;) {
        float** pcm = nullptr;
        int section = 0;
        // n counts frames, not samples, and pcm holds one array per channel, which the loop below
        // interleaves. Zero is the end and a negative value an error; both stop decoding, so a
        // damaged stream shows up as a shorter clip.
        const long n = ov_read_float(&vf, &pcm, 4096, &section);
        if (n <= 0) break;
        for (long i = 0; i < n; ++i)
            for (int c = 0; c < clip.channels; ++c) clip.samples.push_back(pcm[c][i]);
    }
    ov_clear(&vf);
    return clip;
}

}  // namespace

TEST(AssetCatalog, EveryClipFitsItsUseAndStartsAndEndsOnSilence) {
    const std::vector<Asset> assets = assetCatalog();
    const std::vector<Clip> clips = renderAll(assets);
    for (size_t i = 0; i < assets.size(); ++i) {
        const Asset& a = assets[i];
        const Clip& c = clips[i];
        SCOPED_TRACE(a.name);
        ASSERT_GT(c.frames(), 0u);
        const bool song = a.kind == Asset::Kind::Song;
        EXPECT_EQ(c.channels, song ? 2 : 1);
        if (song) {
            EXPECT_GE(c.seconds(), 60.0);
            EXPECT_LE(c.seconds(), 120.0);
            EXPECT_NEAR(c.rms(), 0.13, 0.01) << "songs that follow each other should match in loudness";
        } else {
            EXPECT_GE(c.seconds(), 0.05);
            EXPECT_LE(c.seconds(), 0.6);
        }
        EXPECT_LT(c.peak(), 0.95f);
        EXPECT_GT(c.peak(), 0.3f);
        EXPECT_LT(std::fabs(c.mean()), 1e-3);
        if (song) {
            EXPECT_LT(c.worstWindowMean(1.0), 0.02);
        }
        for (int ch = 0; ch < c.channels; ++ch) {
            EXPECT_LT(std::fabs(c.samples[static_cast<size_t>(ch)]), 1e-3f) << "clicks on start";
            // Indexes the last frame: with 10 stereo samples, channels 0 and 1 are samples 8 and
            // 9.
            EXPECT_LT(std::fabs(c.samples[c.samples.size() - c.channels + ch]), 1e-3f) << "clicks on end";
        }
    }
}

TEST(AssetCatalog, RenderingAgainGivesTheSameBytes) {
    std::vector<Asset> assets = assetCatalog();
    // Keeps the nine effects and a single song, ten assets in all, so both encoders are covered.
    std::erase_if(assets, [](const Asset& a) { return a.kind == Asset::Kind::Song && a.name != "music_level_b"; });
    ASSERT_EQ(assets.size(), 10u);
    // The list is doubled so that each asset renders twice: with ten assets, clips 3 and 13 come
    // from the same one.
    std::vector<Asset> twice = assets;
    twice.insert(twice.end(), assets.begin(), assets.end());
    const std::vector<Clip> clips = renderAll(twice);
    for (size_t i = 0; i < assets.size(); ++i) {
        SCOPED_TRACE(assets[i].name);
        std::string e1, e2;
        const auto a = encodeAsset(assets[i], clips[i], e1);
        const auto b = encodeAsset(assets[i], clips[i + assets.size()], e2);
        EXPECT_TRUE(e1.empty()) << e1;
        // Two failed encodings would be equal too, so emptiness has to be ruled out before
        // comparing.
        ASSERT_FALSE(a.empty());
        EXPECT_TRUE(a == b);
    }
}

TEST(AssetCatalog, NamesAreUniqueListedForTheBuildAndSongsDiffer) {
    std::ifstream in(std::string(TOVREL_SOURCE_DIR) + "/tools/CMakeLists.txt");
    ASSERT_TRUE(in) << "tools/CMakeLists.txt not found";
    std::stringstream cmake;
    cmake << in.rdbuf();
    std::set<std::string> files;
    for (const Asset& a : assetCatalog()) {
        EXPECT_TRUE(files.insert(a.fileName()).second) << a.fileName() << " twice";
        EXPECT_NE(cmake.str().find(a.fileName()), std::string::npos)
            << a.fileName() << " is generated but the build does not know it as an output";
    }
    // Nine effects and seven songs; this count has to change whenever an asset is added or
    // removed.
    EXPECT_EQ(files.size(), 16u);

    const std::vector<SongRecipe> songs = songCatalog();
    // Compares each pair once. Taking the root modulo 12 ignores octaves: roots 48 and 60 both
    // give 0, so two such songs must differ in tempo.
    for (size_t i = 0; i < songs.size(); ++i)
        for (size_t j = i + 1; j < songs.size(); ++j)
            EXPECT_TRUE(songs[i].rootMidi % 12 != songs[j].rootMidi % 12 || songs[i].bpm != songs[j].bpm)
                << songs[i].name << " and " << songs[j].name << " share key and tempo";
}

TEST(Encoder, WavHasAPcmHeaderAndClampsOverdrivenSamples) {
    const Clip clip = makeMono(22050, {0.0f, 1.5f, -0.5f, -2.0f});
    const std::vector<uint8_t> b = encoder::wav(clip);
    // A 44-byte header, then four mono samples of two bytes each.
    ASSERT_EQ(b.size(), 44u + 8u);
    // Fields are little-endian. The top byte is widened to unsigned before its shift, because
    // shifting it as an int could reach the sign bit.
    auto u32 = [&](size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24; };
    auto s16 = [&](size_t at) { return static_cast<int16_t>(b[at] | b[at + 1] << 8); };
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    // The RIFF size leaves out its own field and the tag before it: 52 - 8 = 44.
    EXPECT_EQ(u32(4), b.size() - 8);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(s16(22), 1);        // channels
    EXPECT_EQ(u32(24), 22050u);   // sample rate
    EXPECT_EQ(u32(28), 44100u);   // bytes per second
    EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
    EXPECT_EQ(u32(40), 8u);
    EXPECT_EQ(s16(44), 0);
    EXPECT_EQ(s16(46), 32767);
    // -0.5 * 32767 is -16383.5, which is expected to round away from zero. Below, -2 clamps to -1
    // and gives -32767, not -32768.
    EXPECT_EQ(s16(48), -16384);
    EXPECT_EQ(s16(50), -32767);
}

TEST(Encoder, OggDecodesToTheSameLengthWithoutClipping) {
    std::vector<float> l, r;
    // The extra 123 frames make the length odd, 88323, so it cannot fall on an even block boundary
    // and padding left in the last block would show in the frame count.
    for (int i = 0; i < 44100 * 2 + 123; ++i) {
        const double t = i / 44100.0;
        l.push_back(static_cast<float>(0.84 * std::sin(6.283185307 * 440.0 * t)));
        r.push_back(static_cast<float>(0.6 * std::sin(6.283185307 * 660.0 * t)));
    }
    const Clip clip = makeStereo(44100, l, r);
    std::string error;
    const std::vector<uint8_t> bytes = encoder::oggVorbis(clip, 0.3f, 42, "test", error);
    ASSERT_TRUE(error.empty()) << error;
    const Clip decoded = decodeOgg(bytes);
    EXPECT_EQ(decoded.channels, 2);
    EXPECT_EQ(decoded.sampleRate, 44100);
    EXPECT_EQ(decoded.frames(), clip.frames());
    EXPECT_LT(decoded.peak(), 0.95f);
    EXPECT_NEAR(decoded.rms(), clip.rms(), 0.02);

    // error is known to be empty here, so a reason found afterwards can only come from this call.
    Clip broken;
    broken.channels = 0;
    EXPECT_TRUE(encoder::oggVorbis(broken, 0.3f, 1, "x", error).empty());
    EXPECT_FALSE(error.empty());
}

namespace {

// Share of a mono clip's energy above `hz`, from its spectrum (zero-padded to a power of two).
double energyAbove(const Clip& c, double hz) {
    // The transform below halves its input repeatedly, so it needs a power of two: 5 samples
    // become 8, the last three zero.
    size_t n = 1;
    while (n < c.samples.size()) n <<= 1;
    std::vector<std::complex<double>> x(n);
    for (size_t i = 0; i < c.samples.size(); ++i) x[i] = c.samples[i];
    // Puts the samples in bit-reversed order, with j counting in reversed bits: for n = 8 it runs
    // 4, 2, 6, 1, 5, 3, 7. Swapping only when i < j moves each pair once (1 with 4, 3 with 6);
    // otherwise the second visit would undo the first.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(x[i], x[j]);
    }
    // Joins neighbouring transforms of half the length into one of length len, doubling until the
    // whole clip is covered. wk is the rotation for bin k, built up by repeated multiplication.
    for (size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> w = std::polar(1.0, -2.0 * M_PI / static_cast<double>(len));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> wk = 1;
            for (size_t k = 0; k < len / 2; ++k, wk *= w) {
                const std::complex<double> a = x[i + k], b = x[i + k + len / 2] * wk;
                x[i + k] = a + b;
                x[i + k + len / 2] = a - b;
            }
        }
    }
    double all = 0, high = 0;
    // Bin 0 is the constant offset, and for real input the upper half mirrors the lower, so
    // neither is counted.
    for (size_t k = 1; k < n / 2; ++k) {
        const double e = std::norm(x[k]);
        all += e;
        // Bin k lies at k * rate / n Hz: at 44100 Hz and n = 32768, the first bin above 400 Hz is
        // 298.
        if (static_cast<double>(k) * c.sampleRate / static_cast<double>(n) > hz) high += e;
    }
    // A silent clip gives 0 instead of dividing by zero.
    return all > 0 ? high / all : 0;
}

}  // namespace

// At the default settings (effects at 0.8, music at 0.6) every effect peaks at least 1 dB under
// the quietest song's peak, and carries at least 40 % of its energy above 400 Hz, where a phone's
// speaker plays; every effect stacked on the loudest second of every song, through the master
// limiter, never goes over full scale.
TEST(AssetCatalog, EffectsSitUnderTheSongsAndCarryOnAPhoneSpeaker) {
    const std::vector<Asset> assets = assetCatalog();
    const std::vector<Clip> clips = renderAll(assets);
    std::vector<const Clip*> songs, effects;
    for (size_t i = 0; i < assets.size(); ++i) (assets[i].kind == Asset::Kind::Song ? songs : effects).push_back(&clips[i]);
    ASSERT_FALSE(songs.empty());
    ASSERT_FALSE(effects.empty());
    float quietestSongPeak = 1;
    for (const Clip* s : songs) quietestSongPeak = std::min(quietestSongPeak, s->peak());
    // One decibel down is a factor of about 0.891. A quietest song peak of 0.6 would give 0.6 *
    // 0.6 * 0.891, about 0.32, so an effect could peak at about 0.40 before its 0.8 volume.
    const float ceiling = quietestSongPeak * 0.6f * std::pow(10.0f, -1.0f / 20.0f);
    for (size_t i = 0; i < assets.size(); ++i) {
        if (assets[i].kind == Asset::Kind::Song) continue;
        SCOPED_TRACE(assets[i].name);
        EXPECT_LE(clips[i].peak() * 0.8f, ceiling);
        EXPECT_GE(energyAbove(clips[i], 400), 0.40);
    }
    for (const Clip* s : songs) {
        // The loudest second of the song.
        const size_t second = static_cast<size_t>(s->sampleRate) * 2;
        size_t at = 0;
        double most = -1;
        // Windows overlap, moving on a quarter of a second each time. At 44100 Hz that is 22050
        // samples, an even step, so every window starts on a left sample.
        for (size_t start = 0; start + second <= s->samples.size(); start += second / 4) {
            double e = 0;
            for (size_t k = start; k < start + second; ++k) e += s->samples[k] * s->samples[k];
            if (e > most) {
                most = e;
                at = start;
            }
        }
        std::vector<float> mix(s->samples.begin() + static_cast<long>(at), s->samples.begin() + static_cast<long>(at + second));
        for (float& v : mix) v *= 0.6f;
        for (const Clip* e : effects)
            for (size_t f = 0; f < e->samples.size() && 2 * f + 1 < mix.size(); ++f) {
                // Effects are mono and go equally into both channels. All start on the window's
                // first frame, so their attacks pile up.
                mix[2 * f] += e->samples[f] * 0.8f;
                mix[2 * f + 1] += e->samples[f] * 0.8f;
            }
        tovrel::Limiter limiter(static_cast<float>(s->sampleRate));
        // Works in place on interleaved samples and takes the count in frames, hence the halved
        // size.
        limiter.process(mix.data(), mix.size() / 2, 2);
        float peak = 0;
        for (float v : mix) peak = std::max(peak, std::abs(v));
        EXPECT_LE(peak, 1.0f);
    }
}
