#include "engine/services/StrictJson.h"

#include <fstream>
#include <set>
#include <vector>

namespace tovrel::strict_json {

namespace {

using Json = nlohmann::json;

struct Level {
    bool array = false;
    long index = -1;
    std::string key;
    std::set<std::string, std::less<>> keys;
};

struct Refused {
    std::string pointer, message;
};

std::string pointerOf(const std::vector<Level>& stack) {
    std::string out;
    for (const Level& l : stack) out += "/" + (l.array ? std::to_string(l.index) : escapePointer(l.key));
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

bool parse(std::string_view text, Json& out, Failure& failure) {
    std::vector<Level> stack;
    auto enterValue = [&] {
        if (!stack.empty() && stack.back().array) ++stack.back().index;
    };
    auto open = [&](bool array) {
        enterValue();
        if (static_cast<int>(stack.size()) >= kMaxDepth)
            throw Refused{pointerOf(stack), "nested more than " + std::to_string(kMaxDepth) + " levels deep"};
        stack.push_back(Level{array, -1, {}, {}});
    };
    Json::parser_callback_t cb = [&](int, Json::parse_event_t event, Json& parsed) {
        switch (event) {
            case Json::parse_event_t::object_start:
                open(false);
                break;
            case Json::parse_event_t::array_start:
                open(true);
                break;
            case Json::parse_event_t::key: {
                Level& l = stack.back();
                l.key = parsed.get<std::string>();
                if (!l.keys.insert(l.key).second) throw Refused{pointerOf(stack), "key given twice"};
                break;
            }
            case Json::parse_event_t::value:
                enterValue();
                break;
            case Json::parse_event_t::object_end:
            case Json::parse_event_t::array_end:
                if (!stack.empty()) stack.pop_back();
                break;
        }
        return true;
    };
    try {
        out = Json::parse(text.begin(), text.end(), cb);
        return true;
    } catch (const Refused& r) {
        failure = {r.pointer, r.message};
    } catch (const Json::out_of_range& e) {
        // A number beyond a double's range; in an array it is the element after the last one read.
        if (!stack.empty() && stack.back().array) ++stack.back().index;
        failure = {pointerOf(stack), withoutTag(e.what())};
    } catch (const Json::exception& e) {
        failure = {"", "not valid JSON: " + withoutTag(e.what())};
    }
    out = Json();
    return false;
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
