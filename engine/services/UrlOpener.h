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
    // False when the system has nothing that could open the address.
    virtual bool open(const std::string& url) = 0;
};

// Keeps every address it was handed, in order; nothing is opened. `opens` says what it reports.
class RecordingUrlOpener final : public UrlOpenerBackend {
public:
    bool open(const std::string& url) override {
        opened.push_back(url);
        return opens;
    }
    std::vector<std::string> opened;
    bool opens = true;
};

// SDL's opener: the mail client for mailto:, the browser for https:. No shell is involved. On a
// desktop without the system's opener program it reports failure without trying.
class SdlUrlOpener final : public UrlOpenerBackend {
public:
    bool open(const std::string& url) override;
};

// The system clipboard's text: SDL's in a window run, a plain string otherwise.
class Clipboard {
public:
    class Backend {
    public:
        virtual ~Backend() = default;
        virtual bool setText(const std::string& text) = 0;
        virtual std::string text() const = 0;
    };
    static bool setText(const std::string& text);
    static std::string text();
    // nullptr restores the plain string.
    static void setBackend(std::shared_ptr<Backend> backend);
};

// Opens mail and web addresses. Only "mailto:" and "https:" addresses without spaces or control
// characters are handed on; anything else is refused with one log line. Until a window run
// installs SdlUrlOpener, addresses are only recorded.
class UrlOpener {
public:
    // True when the address was handed to the backend and the system could open it.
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
