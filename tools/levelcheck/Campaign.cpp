#include "tools/levelcheck/Campaign.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

namespace levelcheck {

float windowFloor(int level) { return level < 10 ? 0.25f : level < 20 ? 0.15f : 0.1f; }

std::filesystem::path scenesDir() { return std::filesystem::path(TOVREL_SOURCE_DIR) / "content" / "scenes"; }

namespace {

std::string ideaOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("comment") || !doc["comment"].is_string()) return "";
    std::string c = doc["comment"].get<std::string>();
    const auto end = c.find(". ");
    if (end != std::string::npos) c = c.substr(0, end + 1);
    return c;
}

std::string fixed(float v, int digits) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", digits, v);
    return buf;
}

}  // namespace

std::vector<CampaignLevel> campaignLevels(const std::filesystem::path& dir) {
    static const std::regex numbered("(ZG)?Level(0|[1-9][0-9]?)");
    std::vector<CampaignLevel> out;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file() || it->path().extension() != ".json") continue;
        const std::string name = it->path().stem().string();
        std::smatch m;
        if (!std::regex_match(name, m, numbered)) continue;
        const int level = std::stoi(m[2].str());
        if (level > 29) continue;
        out.push_back({level, name, m[1].matched, ideaOf(it->path())});
    }
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.level < b.level; });
    return out;
}

float difficultyOf(const std::vector<TapWindow>& windows) {
    float d = 0;
    for (const auto& w : windows) d += 1.0f / std::max(w.seconds(), kFrameSeconds);
    return d;
}

bool writeLevelTable(const std::filesystem::path& file, const std::filesystem::path& solutions, std::string& error) {
    const auto levels = campaignLevels(scenesDir());
    std::ostringstream md;
    md << "# The campaign, measured\n\n"
          "Written by `tovrel_levelcheck --table docs/levels.md` from the stored solutions in\n"
          "`content/solutions/`; do not edit by hand. A tap's window is the span of game time over which\n"
          "that tap alone can be placed, every other tap where it is, and the level still completes.\n"
          "Difficulty adds one over each window in seconds: many roomy taps weigh as few tight ones.\n"
          "Par is the stored time rounded up to a whole second plus a margin.\n\n"
          "| Level | Scene | Kind | Idea | Taps | Time | Narrowest window | Floor | Par | Difficulty |\n"
          "|---:|---|---|---|---:|---:|---:|---:|---:|---:|\n";
    int shown = 0;
    for (int n = 0; n < 30; ++n) {
        auto it = std::find_if(levels.begin(), levels.end(), [&](const auto& l) { return l.level == n; });
        if (it == levels.end()) {
            md << "| " << n << " | — | — | not built yet | | | | " << fixed(windowFloor(n), 2) << " s | | |\n";
            continue;
        }
        ++shown;
        md << "| " << n << " | " << it->scene << " | " << (it->zeroGravity ? "zero gravity" : "normal") << " | "
           << it->idea << " | ";
        std::string err;
        auto s = readSolution(timelinePath(solutions, it->scene), err);
        if (!s) {
            md << " | | no stored solution | " << fixed(windowFloor(n), 2) << " s | | |\n";
            continue;
        }
        md << s->events.size() << " | " << fixed(s->completionTime, 1) << " s | "
           << (s->windows.empty() ? std::string("not measured") : fixed(narrowestWindow(s->windows), 2) + " s")
           << " | " << fixed(windowFloor(n), 2) << " s | " << fixed(parTimeFor(s->completionTime), 0) << " s | "
           << (s->windows.empty() ? std::string() : fixed(difficultyOf(s->windows), 1)) << " |\n";
    }
    md << "\nThe first column is the level number; the game titles level n \"LEVEL n+1\". "
       << shown << " of 30 levels are built.\n";
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << md.str();
    out.flush();
    if (!out) {
        error = file.string() + ": cannot be written";
        return false;
    }
    return true;
}

}  // namespace levelcheck
