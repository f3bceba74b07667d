#pragma once
// Helpers whose heavy parts (the JSON reader and writer, regular expressions) are compiled once,
// in the test support library, instead of in every test that uses them.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace test_support {

// The whole file ("" when it cannot be read).
std::string readFile(const std::filesystem::path& path);

// JSON text to a document; throws nlohmann::json::parse_error when it is not JSON.
nlohmann::json parseJson(const std::string& text);
nlohmann::json parseJsonFile(const std::filesystem::path& path);
// A discarded value (is_discarded()) when it is not JSON.
nlohmann::json parseJsonOrDiscarded(const std::string& text);
std::string dumpJson(const nlohmann::json& document);

// A shell command's exit code and what it printed, standard error included.
struct CommandRun {
    int code = -1;
    std::string out;
};
CommandRun runCommand(const std::string& command);

// One match: where it starts, the whole match then each group.
struct Match {
    std::size_t position = 0;
    std::vector<std::string> groups;
};

// A regular expression (ECMAScript grammar).
class Pattern {
public:
    explicit Pattern(const std::string& expression);
    ~Pattern();
    Pattern(Pattern&&) noexcept;
    Pattern& operator=(Pattern&&) noexcept;

    bool matchesWhole(const std::string& text) const;
    bool foundIn(const std::string& text) const;
    // Every match, left to right.
    std::vector<Match> allIn(const std::string& text) const;

private:
    struct Compiled;
    std::unique_ptr<Compiled> compiled_;
};

}  // namespace test_support
