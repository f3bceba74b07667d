#pragma once
#include <filesystem>
#include <memory>
#include <string>

namespace tovrel {

// A sound or a song, by name. Loading opens no file: the length is read from the file when it is
// first asked for (a clip that never plays is never opened), and the samples are decoded by the
// audio backend when the clip first plays.
class AudioClip {
public:
    AudioClip(std::string name, std::filesystem::path file, float lengthSeconds);

    // Looks in paths::generatedDir()/"audio" for NAME.ogg, then NAME.wav. Clips are cached by name,
    // so every caller shares one. A missing file gives a clip of length 0 and one log line (once
    // per name); so does an unreadable one, when its length is first asked for. Names with path
    // separators or ".." are refused the same way.
    static std::shared_ptr<AudioClip> load(const std::string& name);
    // One file (WAV or OGG); a clip of length 0 and a log line when it is not there or, once its
    // length is asked for, cannot be read.
    static std::shared_ptr<AudioClip> fromFile(const std::string& name, const std::filesystem::path& file);
    // A clip with no file: silent, of the given length (tests, placeholders).
    static std::shared_ptr<AudioClip> silent(const std::string& name, float lengthSeconds);
    // Forgets the cache (tests; clips still held stay valid).
    static void clearCache();

    const std::string& name() const { return name_; }
    const std::filesystem::path& file() const { return file_; }
    // Seconds; the first call reads the file's header.
    float length() const;
    bool hasFile() const { return !file_.empty(); }

private:
    struct Unmeasured {};
    AudioClip(std::string name, std::filesystem::path file, Unmeasured);

    std::string name_;
    mutable std::filesystem::path file_;  // cleared when the file turns out unreadable
    mutable float length_ = 0;
    mutable bool measured_ = true;
};

using AudioClipPtr = std::shared_ptr<AudioClip>;

}  // namespace tovrel
