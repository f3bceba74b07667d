#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tovrel {

// Where an accepted address goes: the system's opener, or a list (headless runs and tests).
class UrlOpenerBackend {
public:
    virtual ~UrlOpenerBackend() = default;
    virtual void open(const std::string& url) = 0;
};

// Keeps every address it was handed, in order; nothing is opened.
class RecordingUrlOpener final : public UrlOpenerBackend {
public:
    void open(const std::string& url) override { opened.push_back(url); }
    std::vector<std::string> opened;
};

// SDL's opener: the mail client for mailto:, the browser for https:. No shell is involved.
class SdlUrlOpener final : public UrlOpenerBackend {
public:
    void open(const std::string& url) override;
};

// Opens mail and web addresses. Only "mailto:" and "https:" addresses without spaces or control
// characters are handed on; anything else is refused with one log line. Until a window run
// installs SdlUrlOpener, addresses are only recorded.
class UrlOpener {
public:
    // True when the address was handed to the backend.
    static bool open(std::string_view url);
    static bool isAllowed(std::string_view url);
    // nullptr restores a fresh recording backend.
    static void setBackend(std::shared_ptr<UrlOpenerBackend> backend);
    static UrlOpenerBackend& backend();
    // Installs a fresh recording backend and returns it (tests).
    static std::shared_ptr<RecordingUrlOpener> record();
};

// Form-style escaping for a URL's query: a space becomes "+", letters, digits and "-", "_", ".",
// "*" stay, every other byte of the UTF-8 text becomes "%XX" (upper-case hex).
std::string escapeUrlForm(std::string_view text);

}  // namespace tovrel
