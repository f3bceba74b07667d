/*
 * Reads files, handles JSON, matches regular expressions and runs shell commands for tests. The
 * helpers share no state; Pattern alone keeps something between calls, its compiled expression.
 */
#include "support/TestSupport.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <regex>

namespace test_support {

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

nlohmann::json parseJson(const std::string& text) { return nlohmann::json::parse(text); }

// Unlike readFile, a file that cannot be opened throws here, because empty input is a parse error.
nlohmann::json parseJsonFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return nlohmann::json::parse(in);
}

nlohmann::json parseJsonOrDiscarded(const std::string& text) { return nlohmann::json::parse(text, nullptr, false); }

std::string dumpJson(const nlohmann::json& document) { return document.dump(); }

struct Pattern::Compiled {
    std::regex re;
};

Pattern::Pattern(const std::string& expression) : compiled_(std::make_unique<Compiled>(Compiled{std::regex(expression)})) {}
// Defaulted here, where Compiled is complete, as unique_ptr needs. A moved-from Pattern holds null
// and must not be matched.
Pattern::~Pattern() = default;
Pattern::Pattern(Pattern&&) noexcept = default;
Pattern& Pattern::operator=(Pattern&&) noexcept = default;

bool Pattern::matchesWhole(const std::string& text) const { return std::regex_match(text, compiled_->re); }

bool Pattern::foundIn(const std::string& text) const { return std::regex_search(text, compiled_->re); }

std::vector<Match> Pattern::allIn(const std::string& text) const {
    std::vector<Match> out;
    for (std::sregex_iterator it(text.begin(), text.end(), compiled_->re), end; it != end; ++it) {
        Match m;
        m.position = static_cast<std::size_t>(it->position());
        // A group that took no part is stored as "", so group numbers stay aligned.
        for (const auto& group : *it) m.groups.push_back(group.str());
        out.push_back(std::move(m));
    }
    return out;
}

CommandRun runCommand(const std::string& command) {
    CommandRun r;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    // The output is read to its end before waiting, so the command cannot block on a full pipe.
    const int status = pclose(p);
    // Exit status 3 gives 3; a command ended by a signal gives -1, as does a failed popen.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

}  // namespace test_support
