/*
 * Screens addresses before they reach a replaceable opener, keeps clipboard text behind a backend
 * swapped the same way, and escapes text for URL queries. Opening goes through the allow check
 * first, so a refused address never reaches the backend. Each backend lives in a function-local
 * static made on first use, and a null replacement becomes a fresh default, so callers dereference
 * it unchecked.
 */
#include "engine/services/UrlOpener.h"

#include "engine/services/Log.h"

namespace tovrel {

namespace {
std::shared_ptr<UrlOpenerBackend>& current() {
    static std::shared_ptr<UrlOpenerBackend> b = std::make_shared<RecordingUrlOpener>();
    return b;
}

// `prefix` must be in lower case: only `text` is folded, and only A to Z, so "MailTo:" matches
// "mailto:".
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}
}  // namespace

bool UrlOpener::isAllowed(std::string_view url) {
    // Spaces and control characters have no place in an escaped address; refusing them keeps a
    // crafted address from being read as more than one argument by whatever the system runs.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;
    if (startsWithNoCase(url, "mailto:")) return url.size() > 7;
    if (startsWithNoCase(url, "https://")) return url.size() > 8 && url[8] != '/';
    return false;
}

bool UrlOpener::open(std::string_view url) {
    if (!isAllowed(url)) {
        log::info("Refused to open an address that is neither a mailto: nor an https: address");
        return false;
    }
    return current()->open(std::string(url));
}

namespace {
class PlainClipboard final : public Clipboard::Backend {
public:
    bool setText(const std::string& t) override {
        text_ = t;
        return true;
    }
    std::string text() const override { return text_; }

private:
    std::string text_;
};

std::shared_ptr<Clipboard::Backend>& clipboard() {
    static std::shared_ptr<Clipboard::Backend> b = std::make_shared<PlainClipboard>();
    return b;
}
}  // namespace

bool Clipboard::setText(const std::string& text) { return clipboard()->setText(text); }

std::string Clipboard::text() { return clipboard()->text(); }

void Clipboard::setBackend(std::shared_ptr<Backend> backend) {
    clipboard() = backend ? std::move(backend) : std::make_shared<PlainClipboard>();
}

void UrlOpener::setBackend(std::shared_ptr<UrlOpenerBackend> backend) {
    current() = backend ? std::move(backend) : std::make_shared<RecordingUrlOpener>();
}

// The reference lasts only while something owns the backend; setBackend() or record() may destroy
// it.
UrlOpenerBackend& UrlOpener::backend() { return *current(); }

// The caller shares ownership, so the recorded list stays readable after another backend is
// installed.
std::shared_ptr<RecordingUrlOpener> UrlOpener::record() {
    auto r = std::make_shared<RecordingUrlOpener>();
    current() = r;
    return r;
}

std::string escapeUrlForm(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    // Unsigned, so bytes from 0x80 up give table indexes 0 to 15: 0xC3 becomes "%C3".
    for (unsigned char c : text) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || c == '.' || c == '*';
        if (plain) {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

}  // namespace tovrel
