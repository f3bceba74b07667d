#include "tools/levelcheck/Campaign.h"

#include "tools/levelcheck/Measures.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

namespace levelcheck {

float windowFloor(int level) { return level < 10 ? 0.25f : level < 20 ? 0.15f : 0.1f; }

DifficultyBand bandOf(int level) {
    if (level <= 0) return {0.0f, 0.0f};
    if (level <= 4) return {0.0f, 0.03f};
    if (level <= 9) return {0.01f, 0.10f};
    if (level <= 14) return {0.04f, 0.16f};
    if (level <= 19) return {0.08f, 0.24f};
    if (level <= 24) return {0.12f, 0.32f};
    return {0.18f, 0.45f};
}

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

namespace {

std::string percentCell(const std::optional<SpreadResult>& r) {
    return r ? fixed(100.0f * r->failureRate(), 1) + " %" : std::string("—");
}

std::string bandCell(int level) {
    const auto b = bandOf(level);
    return b.highest == 0 ? std::string("0 %") : fixed(100 * b.lowest, 0) + "–" + fixed(100 * b.highest, 0) + " %";
}

}  // namespace

bool writeLevelTable(const std::filesystem::path& file, const std::filesystem::path& solutions, std::string& error) {
    const auto levels = campaignLevels(scenesDir());
    std::ostringstream md, blind;
    md << "# The campaign, measured\n\n"
          "Written by `tovrel_levelcheck --table docs/levels.md` from the stored solutions in\n"
          "`content/solutions/` and the measures beside them in `content/solutions/measures/`; do not edit\n"
          "by hand. A tap's window is the span of game time over which that tap alone can be placed, every\n"
          "other tap where it is, and the level still completes. Difficulty adds one over each window in\n"
          "seconds: many roomy taps weigh as few tight ones. Par is the stored time rounded up to a whole\n"
          "second plus a margin.\n\n"
          "The failure columns play the stored solution as a person does, every tap off at once by its own\n"
          "normal timing error of the given spread (`tovrel_levelcheck --tolerance`); they are read on the\n"
          "judging trials (`--judge`, 1000 per spread, seeds other than the 200 the levels are tuned on)\n"
          "where those were run. Band is the failure at 100 ms the level's place in the campaign asks for.\n"
          "Blind is the largest share of any family of blind play that completes the level (below).\n"
          "docs/difficulty.png draws the three failure columns.\n\n"
          "| Level | Scene | Kind | Idea | Taps | Time | Narrowest window | Floor | Par | Difficulty "
          "| Fails 60 ms | Fails 100 ms | Fails 150 ms | Band | Blind |\n"
          "|---:|---|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n";
    blind << "\n## Blind play\n\n"
             "Completions of each family of taps that know nothing of the level (`tovrel_levelcheck --blind`):\n"
             "no tap; one tap of either side at every frame until the untapped run ends; taps every 0.2 s,\n"
             "sides taking turns, at all 12 phases from either side; random streams (mean gap 0.5 s, either\n"
             "side). From level 2 on no family may complete more than 2 % of its tries.\n\n"
             "| Level | Scene | No tap | One tap | Alternating | Random |\n"
             "|---:|---|---:|---:|---:|---:|\n";
    int shown = 0;
    for (int n = 0; n < 30; ++n) {
        auto it = std::find_if(levels.begin(), levels.end(), [&](const auto& l) { return l.level == n; });
        if (it == levels.end()) {
            md << "| " << n << " | — | — | not built yet | | | | " << fixed(windowFloor(n), 2) << " s | | | | | | "
               << bandCell(n) << " | |\n";
            continue;
        }
        ++shown;
        md << "| " << n << " | " << it->scene << " | " << (it->zeroGravity ? "zero gravity" : "normal") << " | "
           << it->idea << " | ";
        std::string err;
        auto s = readSolution(timelinePath(solutions, it->scene), err);
        if (!s) {
            md << " | | no stored solution | " << fixed(windowFloor(n), 2) << " s | | | | | | " << bandCell(n) << " | |\n";
            continue;
        }
        md << s->events.size() << " | " << fixed(s->completionTime, 1) << " s | "
           << (s->windows.empty() ? std::string("not measured") : fixed(narrowestWindow(s->windows), 2) + " s")
           << " | " << fixed(windowFloor(n), 2) << " s | " << fixed(parTimeFor(s->completionTime), 0) << " s | "
           << (s->windows.empty() ? std::string() : fixed(difficultyOf(s->windows), 1)) << " | ";
        auto m = readMeasures(solutions, it->scene, err);
        LevelMeasures none;
        const LevelMeasures& got = m ? *m : none;
        for (float sd : toleranceSpreads()) md << percentCell(failureAt(got, sd)) << " | ";
        md << bandCell(n) << " | ";
        float worst = 0;
        for (const auto& b : got.blind) worst = std::max(worst, b.rate());
        md << (got.blind.empty() ? std::string("—") : fixed(100 * worst, 1) + " %") << " |\n";
        if (!got.blind.empty()) {
            blind << "| " << n << " | " << it->scene;
            for (const auto& b : got.blind)
                blind << " | " << b.completions << "/" << b.tries << " (" << fixed(100 * b.rate(), 1) << " %)";
            blind << (got.blindSampled ? " (sample)" : "") << " |\n";
        }
    }
    md << "\nThe first column is the level number; the game titles level n \"LEVEL n+1\". "
       << shown << " of 30 levels are built.\n"
       << blind.str();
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
