/*
 * Copies text, writing ASCII control characters and bytes outside well-formed UTF-8 as \xNN. Each
 * step of the loop appends a plain run, one whole multi-byte character or one escape, then
 * advances by the bytes it consumed.
 */
#include "engine/services/Printable.h"

#include <cstdio>

namespace tovrel {

namespace {

void hex(std::string& out, unsigned char c) {
    char buf[5];
    std::snprintf(buf, sizeof buf, "\\x%02X", c);
    out += buf;
}

// Length of the well-formed UTF-8 sequence starting at s[i], or 0.
size_t utf8Length(std::string_view s, size_t i) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    size_t n = 0;
    unsigned min = 0;
    if (c >= 0xC2 && c <= 0xDF) n = 2, min = 0x80;
    else if (c >= 0xE0 && c <= 0xEF) n = 3, min = 0x800;
    else if (c >= 0xF0 && c <= 0xF4) n = 4, min = 0x10000;
    else return 0;
    if (i + n > s.size()) return 0;
    // Keeps the lead byte's payload bits: for E2 82 AC, n is 3, the mask is 0x0F and cp goes 0x2,
    // 0x82, 0x20AC.
    unsigned cp = c & (0xFF >> (n + 1));
    for (size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    // The lead and continuation checks still let overlong forms through: E0 80 80 decodes to 0,
    // below the 0x800 minimum for three bytes.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

}  // namespace

std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    appendPrintable(out, text);
    return out;
}

void appendPrintable(std::string& out, std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (c < 0x20 || c == 0x7F) {
                hex(out, c);
                ++i;
                continue;
            }
            // A run of plain characters goes in at once: a log line is mostly one.
            size_t end = i + 1;
            while (end < text.size()) {
                const unsigned char d = static_cast<unsigned char>(text[end]);
                if (d < 0x20 || d >= 0x7F) break;
                ++end;
            }
            out.append(text.substr(i, end - i));
            i = end;
        } else if (size_t n = utf8Length(text, i)) {
            out.append(text.substr(i, n));
            i += n;
        } else {
            hex(out, c);
            // Only the bad byte is consumed, so E2 41 comes out as \xE2 followed by a readable A.
            ++i;
        }
    }
}

}  // namespace tovrel
