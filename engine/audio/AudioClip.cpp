#include "engine/audio/AudioClip.h"

#include <SDL.h>

#include <cctype>
#include <map>

#include "engine/services/Log.h"
#include "engine/services/Paths.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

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

// Seconds of a WAV file, or a negative value when it cannot be read.
float wavLength(const std::filesystem::path& file) {
    SDL_AudioSpec format;
    Uint8* buf = nullptr;
    Uint32 len = 0;
    if (!SDL_LoadWAV(file.string().c_str(), &format, &buf, &len)) return -1;
    SDL_FreeWAV(buf);
    int bytesPerFrame = (SDL_AUDIO_BITSIZE(format.format) / 8) * format.channels;
    if (bytesPerFrame <= 0 || format.freq <= 0) return -1;
    return static_cast<float>(static_cast<double>(len) / bytesPerFrame / format.freq);
}

float oggLength(const std::filesystem::path& file) {
    int err = 0;
    stb_vorbis* v = stb_vorbis_open_filename(file.string().c_str(), &err, nullptr);
    if (!v) return -1;
    float seconds = stb_vorbis_stream_length_in_seconds(v);
    stb_vorbis_close(v);
    return seconds;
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
