#pragma once
#include <charconv>
#include <cstddef>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace tovrel::strict_json {

// Nesting deeper than this (objects and arrays together) is refused while parsing, so a hostile
// file costs neither time nor memory. Scenes nest objects 32 deep at most, about 70 levels.
constexpr int kMaxDepth = 128;

struct Failure {
    std::string pointer;  // JSON pointer of the fault; empty for the document as a whole
    std::string message;  // one line, without the file's name
};

// Parses `text` refusing what the game never writes: keys given twice in one object, nesting past
// kMaxDepth and numbers too large for a double. Never throws; false with `failure` set instead.
bool parse(std::string_view text, nlohmann::json& out, Failure& failure);

// Reads at most `maxBytes` of a file the game is given. Refuses folders and anything larger, and
// reads devices and pipes only up to the cap, so `/dev/zero` is refused, not read for ever.
bool readFile(const std::filesystem::path& file, std::size_t maxBytes, std::string& text, std::string& message);

// The JSON pointer form of one key ("~" and "/" escaped).
std::string escapePointer(std::string_view key);

// parse() in its two halves, apart so that tests can hold one against the other.
namespace detail {

enum class Reading { Read, Refused, Declined };

// The quick reader for well-formed documents: Read, Refused with `failure` set for a repeated key
// or nesting past kMaxDepth, or Declined for anything else it does not read exactly as nlohmann
// would (a syntax error, a number beyond a double's range), leaving the failure to parseByLexer.
Reading readWellFormed(std::string_view text, nlohmann::json& out, Failure& failure);

// The same refusals on nlohmann's own lexer, whose messages name the line and column of a fault.
bool parseByLexer(std::string_view text, nlohmann::json& out, Failure& failure);

// std::from_chars of a double by the C library's strtod in the C locale, for a standard library
// without the floating-point from_chars (the browser build's); the quick reader uses it there.
std::from_chars_result readDoubleByStrtod(const char* first, const char* last, double& value);

}  // namespace detail

}  // namespace tovrel::strict_json
