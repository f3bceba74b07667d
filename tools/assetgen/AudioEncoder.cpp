/*
 * Builds complete audio files in memory, with no file access. The WAV path writes a 44-byte header
 * followed by the converted samples. The Vorbis path sets up libvorbis, emits the stream headers,
 * then alternates between feeding a chunk and draining finished packets into Ogg pages. Ending the
 * input and flushing the last page must come after the final chunk.
 */
#include "tools/assetgen/AudioEncoder.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>

namespace tovrel::assetgen::encoder {

namespace {

// Shifting writes the lowest byte first, the order RIFF requires, whatever the byte order of the
// machine running the tool.
void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void putTag(std::vector<uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

// Owns the libvorbis state so every exit path releases it.
struct VorbisState {
    vorbis_info info{};
    vorbis_comment comment{};
    vorbis_dsp_state dsp{};
    vorbis_block block{};
    ogg_stream_state stream{};
    // Set once the matching init call has run, so the destructor clears just what exists after an
    // early return. The info and comment structs need no flag because the constructor initialises
    // them.
    bool dspReady = false, blockReady = false, streamReady = false;

    VorbisState() {
        vorbis_info_init(&info);
        vorbis_comment_init(&comment);
    }
    // Tears down in reverse order of setup: the block depends on the dsp state, which points to
    // info, so info goes last.
    ~VorbisState() {
        if (streamReady) ogg_stream_clear(&stream);
        if (blockReady) vorbis_block_clear(&block);
        if (dspReady) vorbis_dsp_clear(&dsp);
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
    }
    // A copy would share the library's heap pointers and free them twice.
    VorbisState(const VorbisState&) = delete;
    VorbisState& operator=(const VorbisState&) = delete;
};

void appendPage(std::vector<uint8_t>& out, const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

}  // namespace

std::vector<uint8_t> wav(const Clip& clip) {
    const auto channels = static_cast<uint16_t>(clip.channels);
    const auto rate = static_cast<uint32_t>(clip.sampleRate);
    const auto dataBytes = static_cast<uint32_t>(clip.samples.size() * 2);
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    putTag(out, "RIFF");
    // The RIFF size leaves out its own tag and size field: 44 header bytes minus 8 gives 36, plus
    // the data.
    put32(out, 36 + dataBytes);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, 16);
    // Format 1 is uncompressed PCM.
    put16(out, 1);
    put16(out, channels);
    put32(out, rate);
    // Bytes per second, then bytes per frame: mono at 44100 Hz gives 88200 and 2.
    put32(out, rate * channels * 2);
    put16(out, static_cast<uint16_t>(channels * 2));
    put16(out, 16);
    putTag(out, "data");
    put32(out, dataBytes);
    for (float s : clip.samples) {
        // Scaling by 32767 keeps both extremes within int16_t: 1.0 becomes 32767 and -1.0 becomes
        // -32767. Clamping has to come before the cast.
        const auto v = static_cast<int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
        put16(out, static_cast<uint16_t>(v));
    }
    return out;
}

std::vector<uint8_t> oggVorbis(const Clip& clip, float quality, uint32_t serial, const std::string& title,
                               std::string& error) {
    std::vector<uint8_t> out;
    if (clip.channels < 1 || clip.sampleRate <= 0) {
        error = "clip has no channels or no sample rate";
        return {};
    }
    VorbisState v;
    if (vorbis_encode_init_vbr(&v.info, clip.channels, clip.sampleRate, quality) != 0) {
        error = "the Vorbis encoder refused the format";
        return {};
    }
    vorbis_comment_add_tag(&v.comment, "TITLE", title.c_str());
    if (vorbis_analysis_init(&v.dsp, &v.info) != 0) {
        error = "the Vorbis encoder could not start";
        return {};
    }
    v.dspReady = true;
    vorbis_block_init(&v.dsp, &v.block);
    v.blockReady = true;
    // Clearing the top bit keeps the serial non-negative as an int.
    ogg_stream_init(&v.stream, static_cast<int>(serial & 0x7fffffffu));
    v.streamReady = true;

    ogg_packet header, commentHeader, codeHeader;
    // A Vorbis stream must open with these three packets in this order. Flushing afterwards forces
    // them out even if a page is not full, so audio starts on a fresh page.
    vorbis_analysis_headerout(&v.dsp, &v.comment, &header, &commentHeader, &codeHeader);
    ogg_stream_packetin(&v.stream, &header);
    ogg_stream_packetin(&v.stream, &commentHeader);
    ogg_stream_packetin(&v.stream, &codeHeader);
    ogg_page page;
    while (ogg_stream_flush(&v.stream, &page) != 0) appendPage(out, page);

    // Moves whatever the encoder has ready into out. Blocks pass through analysis and the bitrate
    // stage before they become packets; pageout releases a page once enough data has gathered, and
    // the rest waits for a later call or the final flush.
    auto drain = [&] {
        ogg_packet packet;
        while (vorbis_analysis_blockout(&v.dsp, &v.block) == 1) {
            vorbis_analysis(&v.block, nullptr);
            vorbis_bitrate_addblock(&v.block);
            while (vorbis_bitrate_flushpacket(&v.dsp, &packet) != 0) {
                ogg_stream_packetin(&v.stream, &packet);
                while (ogg_stream_pageout(&v.stream, &page) != 0) appendPage(out, page);
            }
        }
    };

    const size_t frames = clip.frames();
    // Chunks limit how much the encoder buffers at once: 10000 frames go in as 4096, 4096 and
    // 1808.
    constexpr size_t kChunk = 4096;
    for (size_t done = 0; done < frames; done += kChunk) {
        const size_t n = std::min(kChunk, frames - done);
        // The encoder wants one array per channel, so the interleaved samples are split here.
        float** buffer = vorbis_analysis_buffer(&v.dsp, static_cast<int>(n));
        for (size_t i = 0; i < n; ++i)
            for (int c = 0; c < clip.channels; ++c) buffer[c][i] = clip.samples[(done + i) * clip.channels + c];
        vorbis_analysis_wrote(&v.dsp, static_cast<int>(n));
        drain();
    }
    // Writing zero frames marks the end of input. Without it the encoder would hold back the last
    // blocks and leave the stream without its end marker.
    vorbis_analysis_wrote(&v.dsp, 0);
    drain();
    while (ogg_stream_flush(&v.stream, &page) != 0) appendPage(out, page);
    return out;
}

}  // namespace tovrel::assetgen::encoder
