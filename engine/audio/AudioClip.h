#pragma once
#include <filesystem>
#include <memory>
#include <string>

namespace tovrel {

// A sound or a song, by name. Loading reads only what the length needs; the samples are decoded
// by the audio backend when the clip first plays.
class AudioClip {
public:
    AudioClip(std::string name, std::filesystem::path file, float lengthSeconds);

    // Looks in paths::generatedDir()/"audio" for NAME.ogg, then NAME.wav. Clips are cached by name,
    // so every caller shares one. A missing or unreadable file gives a clip of length 0 and one
    // log line (once per name). Names with path separators or ".." are refused the same way.
    static std::shared_ptr<AudioClip> load(const std::string& name);
    // Reads one file (WAV or OGG); a clip of length 0 and a log line when it cannot be read.
    static std::shared_ptr<AudioClip> fromFile(const std::string& name, const std::filesystem::path& file);
    // A clip with no file: silent, of the given length (tests, placeholders).
    static std::shared_ptr<AudioClip> silent(const std::string& name, float lengthSeconds);
    // Forgets the cache (tests; clips still held stay valid).
    static void clearCache();

    const std::string& name() const { return name_; }
    const std::filesystem::path& file() const { return file_; }
    // Seconds.
    float length() const { return length_; }
    bool hasFile() const { return !file_.empty(); }

private:
    std::string name_;
    std::filesystem::path file_;
    float length_ = 0;
};

using AudioClipPtr = std::shared_ptr<AudioClip>;

}  // namespace tovrel
