#include "tools/levelcheck/Campaign.h"

#include "tools/levelcheck/Measures.h"
#include "tools/levelcheck/Softlocks.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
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

// Component types that are set pieces, by their designers' names.
const std::map<std::string, std::string>& pieceNames() {
    static const std::map<std::string, std::string> m{
        {"IntroLevelScript", "tutorial prompts"}, {"SwingingClaw", "claw"},
        {"FourGears", "gears"},                   {"Level17", "gears"},
        {"OncomingBars", "oncoming bars"},        {"ZGTravellingWalls", "rushing walls"},
        {"ZGSlidingRamps", "sliding ramps"},      {"RisingRamps", "gates and lift"},
        {"ZGInitialPush", "the push"},            {"ZGLevel29", "the shower"},
        {"ZGLevel4", "instruction panel"},        {"MovingPlatform", "moving platform"},
        {"Conveyor", "conveyor"},                 {"BouncePad", "bounce pad"},
        {"TiltingFloor", "tilting floor"},        {"Wind", "wind"},
        {"Piston", "stamps"},
        {"Pendulum", "pendulum"},
        {"Orbiter", "orbiters"},
        {"RotatingArm", "rotating arm"},
    };
    return m;
}

void collectPieces(const nlohmann::json& node, std::vector<std::string>& out) {
    if (node.is_object()) {
        if (auto t = node.find("type"); t != node.end() && t->is_string()) {
            const auto& names = pieceNames();
            if (auto n = names.find(t->get<std::string>()); n != names.end() &&
                                                            std::find(out.begin(), out.end(), n->second) == out.end())
                out.push_back(n->second);
        }
        for (const auto& [key, value] : node.items()) collectPieces(value, out);
    } else if (node.is_array()) {
        for (const auto& value : node) collectPieces(value, out);
    }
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
        out.push_back({level, name, m[1].matched, ideaOf(it->path()), piecesOf(it->path())});
    }
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.level < b.level; });
    return out;
}

std::vector<std::string> piecesOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    std::vector<std::string> out;
    if (!doc.is_discarded()) collectPieces(doc, out);
    return out;
}

std::vector<std::string> overusedPieces(const std::vector<CampaignLevel>& levels) {
    std::vector<std::pair<std::string, std::vector<std::string>>> uses;  // in the order first met
    for (const auto& l : levels)
        for (const auto& p : l.pieces) {
            auto it = std::find_if(uses.begin(), uses.end(), [&](const auto& u) { return u.first == p; });
            if (it == uses.end()) it = uses.insert(uses.end(), {p, {}});
            if (std::find(it->second.begin(), it->second.end(), l.scene) == it->second.end())
                it->second.push_back(l.scene);
        }
    std::vector<std::string> out;
    for (const auto& [piece, scenes] : uses) {
        if (static_cast<int>(scenes.size()) <= kMostLevelsPerPiece) continue;
        std::string line = piece + ":";
        for (size_t i = 0; i < scenes.size(); ++i) line += (i ? ", " : " ") + scenes[i];
        out.push_back(line);
    }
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
          "Pieces are the set pieces the scene uses, as the checker reads them from it. Longest wait is\n"
          "the longest stretch from the start or a stored tap to the next stored tap.\n\n"
          "| Level | Scene | Kind | Idea | Pieces | Taps | Time | Longest wait | Narrowest window | Floor | Par "
          "| Difficulty | Fails 60 ms | Fails 100 ms | Fails 150 ms | Band | Blind |\n"
          "|---:|---|---|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n";
    std::vector<std::string> faults;
    // The failure at 100 ms of the level before; none when it has no measure.
    bool hasPrevious = false;
    float previousFailure = 0;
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
            md << "| " << n << " | — | — | not built yet | | | | | | " << fixed(windowFloor(n), 2) << " s | | | | | | "
               << bandCell(n) << " | |\n";
            continue;
        }
        ++shown;
        std::string pieces;
        for (const auto& p : it->pieces) pieces += (pieces.empty() ? "" : ", ") + p;
        md << "| " << n << " | " << it->scene << " | " << (it->zeroGravity ? "zero gravity" : "normal") << " | "
           << it->idea << " | " << (pieces.empty() ? "static track" : pieces) << " | ";
        std::string err;
        auto s = readSolution(timelinePath(solutions, it->scene), err);
        if (!s) {
            md << " | | | no stored solution | " << fixed(windowFloor(n), 2) << " s | | | | | | " << bandCell(n) << " | |\n";
            continue;
        }
        double previousTap = 0, wait = 0;
        for (const auto& e : s->events) {
            wait = std::max(wait, (e.at - previousTap) * kFrameSeconds);
            previousTap = e.at;
        }
        md << s->events.size() << " | " << fixed(s->completionTime, 1) << " s | " << fixed(static_cast<float>(wait), 1)
           << " s | "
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
        // What the campaign asks of every level, as the lead reads it off this table.
        const std::string who = it->scene + " (" + std::to_string(n) + ")";
        if (auto f = failureAt(got, 0.10f)) {
            if (!bandOf(n).holds(f->failureRate()))
                faults.push_back(who + " fails " + fixed(100 * f->failureRate(), 1) + " % at 100 ms, outside its band " +
                                 bandCell(n));
            if (hasPrevious && previousFailure - f->failureRate() > kLargestDip + 1e-6f)
                faults.push_back(who + " is " + fixed(100 * (previousFailure - f->failureRate()), 1) +
                                 " points easier than the level before it");
            hasPrevious = true;
            previousFailure = f->failureRate();
        } else {
            hasPrevious = false;
        }
        if (n >= 2 && worst > kBlindCeiling) faults.push_back(who + " is finished blind " + fixed(100 * worst, 1) + " % of the time");
        if (n > 0 && wait > kLongestWaitSeconds + 1e-3) faults.push_back(who + " waits " + fixed(static_cast<float>(wait), 1) + " s for a tap");
        if (n > 0 && (s->completionTime < kShortestRunSeconds || s->completionTime > kLongestRunSeconds))
            faults.push_back(who + " ends after " + fixed(s->completionTime, 1) + " s");
        if (!got.blind.empty()) {
            blind << "| " << n << " | " << it->scene;
            for (const auto& b : got.blind)
                blind << " | " << b.completions << "/" << b.tries << " (" << fixed(100 * b.rate(), 1) << " %)";
            blind << (got.blindSampled ? " (sample)" : "") << " |\n";
        }
    }
    md << "\nThe first column is the level number; the game titles level n \"LEVEL n+1\". "
       << shown << " of 30 levels are built.\n\n## What the campaign still misses\n\n"
       << "Every level inside its band at 100 ms with no dip over " << fixed(100 * kLargestDip, 0)
       << " points, blind play at most " << fixed(100 * kBlindCeiling, 0) << " % from level 2, no wait over "
       << fixed(kLongestWaitSeconds, 0) << " s and a run of " << fixed(kShortestRunSeconds, 0) << " to "
       << fixed(kLongestRunSeconds, 0) << " s outside the tutorial, and no set piece in more than "
       << kMostLevelsPerPiece << " levels.\n\n";
    for (const auto& o : overusedPieces(levels))
        faults.push_back("a set piece in more than " + std::to_string(kMostLevelsPerPiece) + " levels, " + o);
    if (faults.empty()) md << "Nothing.\n";
    for (const auto& f : faults) md << "- " << f << "\n";
    md << blind.str();
    // The soft-lock search writes a section of its own (from --softlocks); the table keeps it.
    if (std::ifstream before(file, std::ios::binary); before) {
        const std::string text((std::istreambuf_iterator<char>(before)), std::istreambuf_iterator<char>());
        if (const size_t at = text.find("\n" + std::string(kSoftlockSection)); at != std::string::npos)
            md << text.substr(at);
    }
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
