#include "engine/services/StrictJson.h"

#include <locale.h>

#include <array>
#include <bit>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

namespace tovrel::strict_json {

namespace {

using Json = nlohmann::json;

// One object or array being read: where its next value goes, and its place for a failure's pointer.
struct Level {
    Json* value;
    bool array = false;
    long index = -1;
    const std::string* key = nullptr;  // the member being read; the map's own copy
    Json* member = nullptr;
};

struct Refused {
    std::string pointer, message;
};

std::string pointerOf(const std::vector<Level>& stack) {
    std::string out;
    for (const Level& l : stack) out += "/" + (l.array ? std::to_string(l.index) : escapePointer(l.key ? *l.key : ""));
    return out;
}

// "[json.exception.parse_error.101] parse error at line 1, column 3: ..." -> "parse error at ..."
std::string withoutTag(const std::string& what) {
    auto at = what.find("] ");
    return at == std::string::npos ? what : what.substr(at + 2);
}

}  // namespace

std::string escapePointer(std::string_view key) {
    std::string out;
    for (char c : key) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
    return out;
}

// Builds the document as nlohmann's own DOM parser does, in one pass without a callback per value,
// refusing a key the object already holds and nesting past kMaxDepth.
class StrictSax {
public:
    explicit StrictSax(Json& root) : root_(root) {}

    bool null() { return put(nullptr); }
    bool boolean(bool v) { return put(v); }
    bool number_integer(Json::number_integer_t v) { return put(v); }
    bool number_unsigned(Json::number_unsigned_t v) { return put(v); }
    bool number_float(Json::number_float_t v, const Json::string_t&) { return put(v); }
    bool string(Json::string_t& v) { return put(std::move(v)); }
    bool binary(Json::binary_t& v) { return put(Json::binary(std::move(v))); }
    bool start_object(std::size_t) { return open(Json::value_t::object); }
    bool start_array(std::size_t) { return open(Json::value_t::array); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(Json::string_t& name) {
        Level& l = stack_.back();
        auto [it, fresh] = l.value->get_ref<Json::object_t&>().try_emplace(std::move(name));
        l.key = &it->first;
        l.member = &it->second;
        if (!fresh) throw Refused{pointerOf(stack_), "key given twice"};
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        if (dynamic_cast<const Json::out_of_range*>(&e)) {
            // A number beyond a double's range; in an array it is the element after the last one read.
            if (!stack_.empty() && stack_.back().array) ++stack_.back().index;
            failure_ = {pointerOf(stack_), withoutTag(e.what())};
        } else {
            failure_ = {"", "not valid JSON: " + withoutTag(e.what())};
        }
        return false;
    }
    const Failure& failure() const { return failure_; }

private:
    // Where the value starting now goes.
    Json& slot() {
        if (stack_.empty()) return root_;
        Level& l = stack_.back();
        if (!l.array) return *l.member;
        ++l.index;
        l.value->get_ref<Json::array_t&>().emplace_back();
        return l.value->get_ref<Json::array_t&>().back();
    }
    template <class V>
    bool put(V&& v) {
        slot() = Json(std::forward<V>(v));
        return true;
    }
    bool open(Json::value_t type) {
        Json& at = slot();
        if (static_cast<int>(stack_.size()) >= kMaxDepth)
            throw Refused{pointerOf(stack_), "nested more than " + std::to_string(kMaxDepth) + " levels deep"};
        at = Json(type);
        // Most arrays are vectors and colours: room for four spares them growing one by one.
        if (type == Json::value_t::array) at.get_ref<Json::array_t&>().reserve(4);
        stack_.push_back(Level{&at, type == Json::value_t::array});
        return true;
    }
    bool close() {
        stack_.pop_back();
        return true;
    }

    Json& root_;
    std::vector<Level> stack_;
    Failure failure_;
};

namespace {

enum class Class : unsigned char { Other, Space, Quote };
constexpr std::array<Class, 256> kClasses = [] {
    std::array<Class, 256> t{};
    for (unsigned char c : {' ', '\n', '\t', '\r'}) t[c] = Class::Space;
    t['"'] = Class::Quote;
    return t;
}();
Class classOf(char c) { return kClasses[static_cast<unsigned char>(c)]; }
// Where a token ends or begins whatever follows or precedes it.
bool isDelimiter(char c) {
    return c == '{' || c == '}' || c == '[' || c == ']' || c == ':' || c == ',' || c == '"';
}

// The same tokens without the whitespace between them that no token needs: the lexer pays for
// every character, and indentation is over half of a hand-written file. A run of whitespace
// between two word characters ("1 2", "true false") stays as one space, so what is invalid
// stays invalid.
std::string compacted(std::string_view text) {
    std::string out(text.size(), '\0');
    char* w = out.data();
    const char* const begin = w;
    const char* r = text.data();
    const char* const end = r + text.size();
    while (r != end) {
        const char c = *r++;
        const Class k = classOf(c);
        if (k == Class::Other) {
            *w++ = c;
        } else if (k == Class::Quote) {
            *w++ = c;
            while (r != end) {
                const char s = *r++;
                *w++ = s;
                if (s == '"') break;
                if (s == '\\' && r != end) *w++ = *r++;
            }
        } else {
            while (r != end && classOf(*r) == Class::Space) ++r;
            if (w != begin && r != end && !isDelimiter(w[-1]) && !isDelimiter(*r)) *w++ = ' ';
        }
    }
    out.resize(static_cast<std::size_t>(w - begin));
    return out;
}

bool parseAsGiven(std::string_view text, Json& out, Failure& failure) {
    Json doc;
    StrictSax sax(doc);
    try {
        if (Json::sax_parse(text.begin(), text.end(), &sax)) {
            out = std::move(doc);
            return true;
        }
        failure = sax.failure();
    } catch (const Refused& r) {
        failure = {r.pointer, r.message};
    }
    out = Json();
    return false;
}

// Bytes a string holds as they stand, copied in runs: all but the quote, the backslash, control
// characters and the bytes of multi-byte UTF-8, which are checked one at a time.
constexpr std::array<bool, 256> kPlain = [] {
    std::array<bool, 256> t{};
    for (int c = 0x20; c < 0x80; ++c) t[c] = c != '"' && c != '\\';
    return t;
}();

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void appendUtf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// nlohmann's lexer pays a call per character; this reads the same grammar in plain loops and gives
// StrictSax the same calls in the same order, so refusals and their pointers cannot differ. It
// gives up at the first thing it does not read exactly as nlohmann would, so every syntax error
// and its message stay nlohmann's.
class WellFormedReader {
public:
    WellFormedReader(std::string_view text, StrictSax& sax) : p_(text.data()), end_(p_ + text.size()), sax_(sax) {}

    // False where nlohmann's reading must decide; StrictSax's refusals are thrown through.
    bool read() {
        if (at('\xEF')) {  // a byte-order mark, skipped as nlohmann does
            if (end_ - p_ < 3 || p_[1] != '\xBB' || p_[2] != '\xBF') return false;
            p_ += 3;
        }
        std::string open;  // '{' or '[' for each container being read
        std::string text;
        for (;;) {
            skipSpace();
            if (p_ == end_) return false;
            switch (*p_) {
                case '{':
                case '[': {
                    const bool object = *p_++ == '{';
                    object ? sax_.start_object(kUnknownSize) : sax_.start_array(kUnknownSize);
                    skipSpace();
                    if (at(object ? '}' : ']')) {
                        ++p_;
                        close(object);
                        break;
                    }
                    open += object ? '{' : '[';
                    if (object && !member(text)) return false;
                    continue;
                }
                case '"':
                    if (!string(text)) return false;
                    sax_.string(text);
                    break;
                case 't':
                    if (!word("true")) return false;
                    sax_.boolean(true);
                    break;
                case 'f':
                    if (!word("false")) return false;
                    sax_.boolean(false);
                    break;
                case 'n':
                    if (!word("null")) return false;
                    sax_.null();
                    break;
                default:
                    if (!number()) return false;
            }
            // After a value: the next member or element, or the close of one or more containers.
            for (;;) {
                skipSpace();
                if (open.empty()) return p_ == end_;
                if (p_ == end_) return false;
                const char c = *p_++;
                const bool object = open.back() == '{';
                if (c == ',') {
                    if (object && !member(text)) return false;
                    break;
                }
                if (c != (object ? '}' : ']')) return false;
                open.pop_back();
                close(object);
            }
        }
    }

private:
    static constexpr std::size_t kUnknownSize = static_cast<std::size_t>(-1);

    bool at(char c) const { return p_ != end_ && *p_ == c; }
    void close(bool object) { object ? sax_.end_object() : sax_.end_array(); }
    void skipSpace() {
        const char* p = p_;
        while (p != end_ && classOf(*p) == Class::Space) {
            ++p;
            // Indentation comes in runs of spaces: the spaces among the next eight bytes at once.
            while (end_ - p >= 8) {
                std::uint64_t bytes;
                std::memcpy(&bytes, p, 8);
                const std::uint64_t other = bytes ^ 0x2020202020202020u;
                if (other != 0) {
                    // The first byte in memory is the low one on a little-endian machine.
                    constexpr bool little = std::endian::native == std::endian::little;
                    p += (little ? std::countr_zero(other) : std::countl_zero(other)) / 8;
                    break;
                }
                p += 8;
            }
        }
        p_ = p;
    }
    bool digits() {
        const char* const from = p_;
        while (p_ != end_ && isDigit(*p_)) ++p_;
        return p_ != from;
    }
    bool word(std::string_view w) {
        if (static_cast<std::size_t>(end_ - p_) < w.size() || std::string_view(p_, w.size()) != w) return false;
        p_ += w.size();
        return true;
    }

    // A key and its colon; nlohmann hands over the key before it looks for the colon.
    bool member(std::string& text) {
        skipSpace();
        if (!at('"') || !string(text)) return false;
        sax_.key(text);
        skipSpace();
        if (!at(':')) return false;
        ++p_;
        return true;
    }

    bool string(std::string& out) {
        out.clear();
        ++p_;
        for (;;) {
            const char* const run = p_;
            const char* p = p_;
            while (p != end_ && kPlain[static_cast<unsigned char>(*p)]) ++p;
            p_ = p;
            out.append(run, p_);
            if (p_ == end_) return false;
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                ++p_;
                return true;
            }
            if (c == '\\') {
                if (!escape(out)) return false;
            } else if (c < 0x20 || !utf8(out)) {
                return false;
            }
        }
    }

    bool escape(std::string& out) {
        ++p_;
        if (p_ == end_) return false;
        const char e = *p_++;
        if (e != 'u') {
            constexpr std::string_view kNames = "\"\\/bfnrt", kMeanings = "\"\\/\b\f\n\r\t";
            const auto at = kNames.find(e);
            if (at == std::string_view::npos) return false;
            out += kMeanings[at];
            return true;
        }
        long cp = hex4();
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
            p_ += 2;
            const long low = hex4();
            if (low < 0xDC00 || low > 0xDFFF) return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        } else if (cp < 0 || (cp >= 0xDC00 && cp <= 0xDFFF)) {
            return false;
        }
        appendUtf8(out, static_cast<unsigned>(cp));
        return true;
    }

    // Four hex digits, or -1.
    long hex4() {
        if (end_ - p_ < 4) return -1;
        long v = 0;
        for (int i = 0; i < 4; ++i) {
            const int d = hexDigit(*p_++);
            if (d < 0) return -1;
            v = v * 16 + d;
        }
        return v;
    }

    // One multi-byte character, with the byte ranges nlohmann accepts (no overlong forms, no
    // surrogates, nothing past U+10FFFF).
    bool utf8(std::string& out) {
        const auto lead = static_cast<unsigned char>(*p_);
        unsigned char lo = 0x80, hi = 0xBF;
        int more;
        if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2;
            if (lead == 0xE0) lo = 0xA0;
            if (lead == 0xED) hi = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3;
            if (lead == 0xF0) lo = 0x90;
            if (lead == 0xF4) hi = 0x8F;
        } else {
            return false;
        }
        if (end_ - p_ <= more) return false;
        for (int i = 1; i <= more; ++i) {
            const auto b = static_cast<unsigned char>(p_[i]);
            if (b < lo || b > hi) return false;
            lo = 0x80;
            hi = 0xBF;
        }
        out.append(p_, static_cast<std::size_t>(more) + 1);
        p_ += more + 1;
        return true;
    }

    // nlohmann's types: an integer that fits is signed with a '-', unsigned without; anything else
    // is a double rounded as strtod rounds it.
    bool number() {
        const char* const from = p_;
        const bool negative = at('-');
        if (negative) ++p_;
        if (at('0')) {
            ++p_;
        } else if (p_ == end_ || *p_ < '1' || *p_ > '9' || !digits()) {
            return false;
        }
        bool integral = true;
        if (at('.')) {
            ++p_;
            if (!digits()) return false;
            integral = false;
        }
        if (at('e') || at('E')) {
            ++p_;
            if (at('+') || at('-')) ++p_;
            if (!digits()) return false;
            integral = false;
        }
        if (integral && negative) {
            Json::number_integer_t v;
            if (std::from_chars(from, p_, v).ec == std::errc{}) return sax_.number_integer(v);
        } else if (integral) {
            Json::number_unsigned_t v;
            if (std::from_chars(from, p_, v).ec == std::errc{}) return sax_.number_unsigned(v);
        }
        double v;
#if __cpp_lib_to_chars >= 201611L
        const auto [end, ec] = std::from_chars(from, p_, v);
#else
        // A standard library without floating-point from_chars (the browser build's): the C
        // library's correctly rounded strtod in the C locale reads the same bits.
        const auto [end, ec] = detail::readDoubleByStrtod(from, p_, v);
#endif
        if (ec == std::errc::result_out_of_range) {
            // from_chars leaves an underflow to us; strtod gives it as zero, and so does nlohmann.
            static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t{});
            if (c == locale_t{}) return false;
            v = strtod_l(std::string(from, p_).c_str(), nullptr, c);
        } else if (ec != std::errc{} || end != p_) {
            return false;
        }
        // Past a double's range nlohmann reports the overflow itself.
        if (!std::isfinite(v)) return false;
        return sax_.number_float(v, kNoText);
    }

    inline static const Json::string_t kNoText;
    const char* p_;
    const char* const end_;
    StrictSax& sax_;
};

}  // namespace

namespace detail {

std::from_chars_result readDoubleByStrtod(const char* first, const char* last, double& value) {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t{});
    if (c == locale_t{}) return {first, std::errc::invalid_argument};
    const std::string text(first, last);
    char* end = nullptr;
    errno = 0;
    value = strtod_l(text.c_str(), &end, c);
    // strtod reports a subnormal result as a range error too; from_chars only one it cannot hold.
    const bool outOfRange = errno == ERANGE && (value == 0 || std::isinf(value));
    return {first + (end - text.c_str()), outOfRange ? std::errc::result_out_of_range : std::errc{}};
}

Reading readWellFormed(std::string_view text, Json& out, Failure& failure) {
    Json doc;
    StrictSax sax(doc);
    try {
        if (!WellFormedReader(text, sax).read()) return Reading::Declined;
    } catch (const Refused& r) {
        failure = {r.pointer, r.message};
        out = Json();
        return Reading::Refused;
    }
    out = std::move(doc);
    return Reading::Read;
}

bool parseByLexer(std::string_view text, Json& out, Failure& failure) {
    if (parseAsGiven(compacted(text), out, failure)) return true;
    // A failure names its line and column in the text as written.
    return parseAsGiven(text, out, failure);
}

}  // namespace detail

bool parse(std::string_view text, Json& out, Failure& failure) {
    switch (detail::readWellFormed(text, out, failure)) {
        case detail::Reading::Read:
            return true;
        case detail::Reading::Refused:
            return false;
        case detail::Reading::Declined:
            break;
    }
    return detail::parseByLexer(text, out, failure);
}

bool readFile(const std::filesystem::path& file, std::size_t maxBytes, std::string& text, std::string& message) {
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    if (ec || !std::filesystem::exists(status)) {
        message = "cannot be read: " + (ec ? ec.message() : std::string("no such file"));
        return false;
    }
    if (std::filesystem::is_directory(status)) {
        message = "is a folder, not a file";
        return false;
    }
    std::uintmax_t expected = 0;
    if (std::filesystem::is_regular_file(status)) {
        const auto size = std::filesystem::file_size(file, ec);
        if (!ec && size > maxBytes) {
            message = "is too large (" + std::to_string(size) + " bytes; at most " + std::to_string(maxBytes) + ")";
            return false;
        }
        if (!ec) expected = size;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        message = "cannot be read";
        return false;
    }
    text.clear();
    // Read into room made once; a file that grows meanwhile still stops at the cap.
    text.reserve(static_cast<std::size_t>(expected));
    char chunk[1 << 16];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        text.append(chunk, static_cast<std::size_t>(in.gcount()));
        if (text.size() > maxBytes) {
            text.clear();
            message = "is too large (more than " + std::to_string(maxBytes) + " bytes)";
            return false;
        }
    }
    // A read that failed part way is no shorter file.
    if (in.bad()) {
        text.clear();
        message = "cannot be read";
        return false;
    }
    return true;
}

}  // namespace tovrel::strict_json
