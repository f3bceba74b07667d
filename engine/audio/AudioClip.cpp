#include "engine/audio/AudioClip.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "engine/services/Log.h"
#include "engine/services/Paths.h"


namespace tovrel {

namespace {
std::map<std::string, std::shared_ptr<AudioClip>>& cache() {
    static std::map<std::string, std::shared_ptr<AudioClip>> c;
    return c;
}

bool safeName(const std::string& name) {
    if (name.empty() || name.size() > 128) return false;
    for (char ch : name)
        if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '-' || ch == '.')) return false;
    return name.find("..") == std::string::npos;
}

std::string extensionOf(const std::filesystem::path& p) {
    std::string e = p.extension().string();
    for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return e;
}

// A little-endian unsigned number of `bytes` bytes.
std::uint32_t le(const unsigned char* p, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// A file read by position, closed with it. A clip's length is often first asked for in the frame
// it starts playing in: these reads take no memory from the heap.
class PositionalFile {
public:
    explicit PositionalFile(const std::filesystem::path& file) : fd_(::open(file.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~PositionalFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    PositionalFile(const PositionalFile&) = delete;
    PositionalFile& operator=(const PositionalFile&) = delete;
    // The file's size, or -1.
    std::int64_t size() const {
        struct stat st{};
        return fd_ >= 0 && ::fstat(fd_, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
    }
    // Reads exactly `bytes` bytes at `at`; false when the file ends first or cannot be read.
    bool read(std::uint64_t at, void* out, std::size_t bytes) const {
        auto* p = static_cast<char*>(out);
        while (bytes > 0) {
            const ssize_t got = ::pread(fd_, p, bytes, static_cast<off_t>(at));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            p += got;
            at += static_cast<std::uint64_t>(got);
            bytes -= static_cast<std::size_t>(got);
        }
        return true;
    }

private:
    int fd_;
};

// Seconds of a PCM WAV file, from its "fmt " and "data" chunks, or a negative value when it cannot
// be read. Only the header is read: a headless run needs the length alone, and no audio library.
float wavLength(const std::filesystem::path& path) {
    const PositionalFile in(path);
    const std::int64_t fileSize = in.size();
    char riff[12];
    if (fileSize < 0 || !in.read(0, riff, sizeof riff) || std::memcmp(riff, "RIFF", 4) != 0 ||
        std::memcmp(riff + 8, "WAVE", 4) != 0)
        return -1;
    std::uint32_t channels = 0, rate = 0, bits = 0;
    unsigned char chunk[8];
    std::uint64_t at = sizeof riff;
    while (in.read(at, chunk, sizeof chunk)) {
        at += sizeof chunk;
        const std::uint32_t size = le(chunk + 4, 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            unsigned char fmt[16];
            if (size < sizeof fmt || !in.read(at, fmt, sizeof fmt)) return -1;
            const std::uint32_t format = le(fmt, 2);
            // Integer PCM, float PCM, or either behind the extensible header.
            if (format != 1 && format != 3 && format != 0xFFFE) return -1;
            channels = le(fmt + 2, 2);
            rate = le(fmt + 4, 4);
            bits = le(fmt + 14, 2);
            at += size + (size & 1);
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            const std::uint32_t bytesPerFrame = bits / 8 * channels;
            if (bytesPerFrame == 0 || rate == 0) return -1;
            // A writer that never came back to fill in the size leaves it too large: the file ends first.
            const std::uint64_t rest = static_cast<std::uint64_t>(fileSize) > at ? static_cast<std::uint64_t>(fileSize) - at : 0;
            const std::uint64_t bytes = std::min<std::uint64_t>(size, rest);
            return static_cast<float>(static_cast<double>(bytes - bytes % bytesPerFrame) / bytesPerFrame / rate);
        } else {
            at += size + (size & 1);
        }
    }
    return -1;
}

// The checksum of an Ogg page, its own checksum field counted as zeros.
std::uint32_t oggChecksum(const unsigned char* page, std::size_t bytes) {
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < bytes; ++i) {
        crc ^= static_cast<std::uint32_t>(i >= 22 && i < 26 ? 0 : page[i]) << 24;
        for (int bit = 0; bit < 8; ++bit) crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

constexpr std::size_t kOggPageHeader = 27;

// The granule position of the last whole page with a sound checksum in `tail` (the file's end), as
// seconds at `rate`; -1 when there is none. Pages are tried from the end backwards.
float lastPageSeconds(const unsigned char* tail, std::size_t size, std::uint32_t rate) {
    for (std::size_t at = size >= kOggPageHeader ? size - kOggPageHeader + 1 : 0; at-- > 0;) {
        const unsigned char* page = tail + at;
        if (std::memcmp(page, "OggS", 4) != 0 || page[4] != 0) continue;
        // Only a whole page counts, whose checksum holds: "OggS" may also occur inside sound data.
        const std::size_t count = page[26];
        if (at + kOggPageHeader + count > size) continue;
        std::size_t body = 0;
        for (std::size_t k = 0; k < count; ++k) body += page[kOggPageHeader + k];
        const std::size_t bytes = kOggPageHeader + count + body;
        if (at + bytes > size || oggChecksum(page, bytes) != le(page + 22, 4)) continue;
        const std::uint32_t lo = le(page + 6, 4), hi = le(page + 10, 4);
        if (lo == 0xFFFFFFFFu && hi == 0xFFFFFFFFu) return 0;  // no position: length unknown
        const std::uint32_t samples = hi ? 0xFFFFFFFEu : lo;
        return static_cast<float>(samples) / static_cast<float>(rate);
    }
    return -1;
}

// Seconds of an Ogg Vorbis file, as the decoder counts them: the last page's granule position (the
// samples before its end) over the sample rate of the identification header. Read from the pages
// alone: setting the decoder up (its codebooks) costs more than a headless frame.
float oggLength(const std::filesystem::path& path) {
    const PositionalFile in(path);
    unsigned char first[kOggPageHeader + 255 + 16];
    if (!in.read(0, first, kOggPageHeader) || std::memcmp(first, "OggS", 4) != 0) return -1;
    // The first page holds the identification header alone, after the segment table.
    const std::size_t segments = first[26];
    unsigned char* id = first + kOggPageHeader + segments;
    if (!in.read(kOggPageHeader, first + kOggPageHeader, segments + 16) || id[0] != 1 ||
        std::memcmp(id + 1, "vorbis", 6) != 0)
        return -1;
    const std::uint32_t rate = le(id + 12, 4);
    if (rate == 0) return -1;
    const std::int64_t signedSize = in.size();
    if (signedSize < 0) return -1;
    const auto size = static_cast<std::uint64_t>(signedSize);
    // The last page usually fits in the last 8 KiB; the backward search finds the same page in a
    // longer tail, which is read only when it does not. A page is at most 65307 bytes, so the last
    // one starts in the last 64 KiB.
    unsigned char shortTail[8192];
    const std::size_t shortSize = static_cast<std::size_t>(std::min<std::uint64_t>(size, sizeof shortTail));
    if (!in.read(size - shortSize, shortTail, shortSize)) return -1;
    const float seconds = lastPageSeconds(shortTail, shortSize, rate);
    if (seconds >= 0 || shortSize == size) return seconds;
    const std::size_t longSize = static_cast<std::size_t>(std::min<std::uint64_t>(size, 65536));
    std::vector<unsigned char> tail(longSize);
    if (!in.read(size - longSize, tail.data(), longSize)) return -1;
    return lastPageSeconds(tail.data(), longSize, rate);
}
}  // namespace

AudioClip::AudioClip(std::string name, std::filesystem::path file, float lengthSeconds)
    : name_(std::move(name)), file_(std::move(file)), length_(lengthSeconds > 0 ? lengthSeconds : 0) {}

AudioClip::AudioClip(std::string name, std::filesystem::path file, Unmeasured)
    : name_(std::move(name)), file_(std::move(file)), measured_(false) {}

float AudioClip::length() const {
    if (measured_) return length_;
    measured_ = true;
    const std::string ext = extensionOf(file_);
    const float len = ext == ".ogg" ? oggLength(file_) : ext == ".wav" ? wavLength(file_) : -1;
    if (len < 0) {
        log::info("Audio clip " + name_ + ": " + file_.string() + " is not a readable WAV or OGG file; it stays silent");
        file_.clear();
        length_ = 0;
    } else {
        length_ = len;
    }
    return length_;
}

std::shared_ptr<AudioClip> AudioClip::silent(const std::string& name, float lengthSeconds) {
    return std::make_shared<AudioClip>(name, std::filesystem::path{}, lengthSeconds);
}

std::shared_ptr<AudioClip> AudioClip::fromFile(const std::string& name, const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        log::info("Audio clip " + name + ": no file " + file.string() + "; it stays silent");
        return silent(name, 0);
    }
    return std::shared_ptr<AudioClip>(new AudioClip(name, file, Unmeasured{}));
}

std::shared_ptr<AudioClip> AudioClip::load(const std::string& name) {
    auto& c = cache();
    if (auto it = c.find(name); it != c.end()) return it->second;
    std::shared_ptr<AudioClip> clip;
    if (!safeName(name)) {
        log::info("Audio clip \"" + name + "\": not a valid clip name; it stays silent");
        clip = silent(name, 0);
    } else {
        std::filesystem::path dir = paths::generatedDir() / "audio";
        std::error_code ec;
        if (std::filesystem::is_regular_file(dir / (name + ".ogg"), ec))
            clip = fromFile(name, dir / (name + ".ogg"));
        else if (std::filesystem::is_regular_file(dir / (name + ".wav"), ec))
            clip = fromFile(name, dir / (name + ".wav"));
        else {
            log::info("Audio clip " + name + ": neither " + name + ".ogg nor " + name + ".wav in " + dir.string() +
                      "; it stays silent");
            clip = silent(name, 0);
        }
    }
    c[name] = clip;
    return clip;
}

void AudioClip::clearCache() { cache().clear(); }

}  // namespace tovrel
