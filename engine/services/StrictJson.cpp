#include "engine/services/StrictJson.h"

#include <array>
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

}  // namespace

bool parse(std::string_view text, Json& out, Failure& failure) {
    if (parseAsGiven(compacted(text), out, failure)) return true;
    // A failure names its line and column in the text as written.
    return parseAsGiven(text, out, failure);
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
    if (std::filesystem::is_regular_file(status)) {
        const auto size = std::filesystem::file_size(file, ec);
        if (!ec && size > maxBytes) {
            message = "is too large (" + std::to_string(size) + " bytes; at most " + std::to_string(maxBytes) + ")";
            return false;
        }
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        message = "cannot be read";
        return false;
    }
    text.clear();
    char chunk[1 << 16];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        text.append(chunk, static_cast<std::size_t>(in.gcount()));
        if (text.size() > maxBytes) {
            text.clear();
            message = "is too large (more than " + std::to_string(maxBytes) + " bytes)";
            return false;
        }
    }
    return true;
}

}  // namespace tovrel::strict_json
