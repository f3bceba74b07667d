/*
 * Turns a found run of taps into two JSON files and reads them back. The timeline file holds the
 * input events that the game can play; the outcome file under outcomes/ holds what the run gave
 * and the measured tap windows. writeSolution builds both from a Solution and hands them to
 * writeText. readSolution starts from a timeline path, takes the scene from its file name and
 * refuses an outcome that does not fit.
 */
#include "tools/levelcheck/Solution.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace levelcheck {

using nlohmann::json;
using tovrel::ScriptedInput;

std::vector<ScriptedInput::Event> Solution::events() const {
    std::vector<ScriptedInput::Event> out;
    for (auto& [frame, tap] : taps) out.push_back(tapEvent(tap, frame));
    return out;
}

// The minimum starts from the first window and not from 0, since 0 is the answer for an empty list
// and would win over any real width.
float narrowestWindow(const std::vector<TapWindow>& windows) {
    if (windows.empty()) return 0;
    float n = windows.front().seconds();
    for (const auto& w : windows) n = std::min(n, w.seconds());
    return n;
}

// A time of 23.4 s rounds up to 24; a tenth of that, 2.4, rounds up to 3, so the par is 27 s.
// Taking off 1e-4 first keeps a float a hair above a whole second, such as 24.00005, at 24. Zero
// or less gives 2.
float parTimeFor(float completionTime) {
    const float whole = std::ceil(std::max(0.0f, completionTime) - 1e-4f);
    return whole + std::ceil(std::max(2.0f, 0.1f * whole));
}

std::filesystem::path solutionsDir() { return std::filesystem::path(TOVREL_SOURCE_DIR) / "content" / "solutions"; }

std::filesystem::path timelinePath(const std::filesystem::path& dir, const std::string& scene) {
    return dir / (scene + ".json");
}

std::filesystem::path outcomePath(const std::filesystem::path& dir, const std::string& scene) {
    return dir / "outcomes" / (scene + ".json");
}

bool writeText(const std::filesystem::path& file, const std::string& text, std::string& error) {
    std::error_code ec;
    // A failure here is not reported on its own: without the folder the stream below cannot open,
    // and that sets the error.
    std::filesystem::create_directories(file.parent_path(), ec);
    // Written next to the target and renamed over it, so a failed write never leaves half a file.
    std::filesystem::path tmp = file;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << text;
        // Flushing pushes the buffered bytes out before the check, so a full disk shows in the
        // stream's state. The end of the block closes the file ahead of the rename.
        out.flush();
        if (!out) {
            error = file.string() + ": cannot be written";
            return false;
        }
    }
    std::filesystem::rename(tmp, file, ec);
    if (ec) {
        error = file.string() + ": cannot be written (" + ec.message() + ")";
        // This call overwrites ec, so the message has to be built before it.
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}

bool writeSolution(const std::filesystem::path& dir, const Solution& s, std::string& error) {
    json events = json::array();
    for (const auto& e : s.events())
        events.push_back({{"frame", static_cast<long long>(e.at)}, {"tap", {e.pos.x, e.pos.y}}});
    // The scene and seed make the file a run of its own: `tovrel --headless --input FILE` plays it.
    json timeline = {{"version", 1},
                     {"scene", s.scene},
                     {"seed", s.seed},
                     {"screen", {kScreenWidth, kScreenHeight}},
                     {"events", events}};
    json outcome = {{"scene", s.scene},
                    {"seed", s.seed},
                    {"completionTime", s.completionTime},
                    {"endFrame", s.endFrame},
                    {"taps", s.taps.size()}};
    if (!s.windows.empty()) {
        json windows = json::array();
        for (size_t i = 0; i < s.windows.size() && i < s.taps.size(); ++i) {
            const auto& w = s.windows[i];
            // Seconds rounded to the millisecond, so the file reads as it is meant.
            windows.push_back({{"frame", s.taps[i].first},
                               {"earliest", w.earliest},
                               {"latest", w.latest},
                               {"seconds", std::round(static_cast<double>(w.seconds()) * 1000.0) / 1000.0}});
        }
        outcome["windows"] = windows;
        // The minimum is taken over the exact windows and rounded afterwards, in double, because a
        // rounded float widened to double would be written with a long tail of digits.
        outcome["narrowestWindow"] = std::round(static_cast<double>(narrowestWindow(s.windows)) * 1000.0) / 1000.0;
    }
    outcome["parTime"] = parTimeFor(s.completionTime);
    return writeText(timelinePath(dir, s.scene), timeline.dump(1) + "\n", error) &&
           writeText(outcomePath(dir, s.scene), outcome.dump(1) + "\n", error);
}

std::vector<std::pair<int, Tap>> tapsOf(const StoredSolution& s) {
    std::vector<std::pair<int, Tap>> out;
    // Only the half of the screen counts, and a tap exactly in the middle grows.
    for (const auto& e : s.events)
        out.emplace_back(static_cast<int>(e.at), e.pos.x >= kScreenWidth / 2.0f ? Tap::Grow : Tap::Shrink);
    return out;
}

std::optional<StoredSolution> readSolution(const std::filesystem::path& timelineFile, std::string& error) {
    StoredSolution s;
    s.scene = timelineFile.stem().string();
    auto events = ScriptedInput::parseFile(timelineFile, error);
    if (!events) return std::nullopt;
    s.events = std::move(*events);
    const auto outcomeFile = outcomePath(timelineFile.parent_path(), s.scene);
    std::ifstream in(outcomeFile, std::ios::binary);
    if (!in) {
        error = outcomeFile.string() + ": cannot be read";
        return std::nullopt;
    }
    // at() throws for a missing key and get() for a wrong type, so one handler covers malformed
    // text and malformed fields alike.
    try {
        json o = json::parse(in);
        if (o.at("scene").get<std::string>() != s.scene) {
            error = outcomeFile.string() + ": /scene: names another scene";
            return std::nullopt;
        }
        s.seed = o.at("seed").get<std::uint64_t>();
        s.completionTime = o.at("completionTime").get<float>();
        s.endFrame = o.at("endFrame").get<std::uint64_t>();
        if (o.contains("windows")) {
            const auto& windows = o.at("windows");
            // Windows belong to taps by index alone, so a different count means the outcome was
            // measured on another timeline.
            if (!windows.is_array() || windows.size() != s.events.size()) {
                error = outcomeFile.string() + ": /windows: needs one window per tap of the timeline";
                return std::nullopt;
            }
            for (const auto& w : windows) {
                TapWindow tw{w.at("earliest").get<int>(), w.at("latest").get<int>()};
                const int frame = w.at("frame").get<int>();
                // This also turns away a window whose ends are reversed, since no frame can lie
                // inside one.
                if (tw.earliest > frame || frame > tw.latest) {
                    error = outcomeFile.string() + ": /windows: a window does not hold its own tap";
                    return std::nullopt;
                }
                s.windows.push_back(tw);
            }
        }
        if (o.contains("parTime")) s.parTime = o.at("parTime").get<float>();
    } catch (const json::exception& e) {
        error = outcomeFile.string() + ": " + e.what();
        return std::nullopt;
    }
    return s;
}

std::vector<std::filesystem::path> listSolutions(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    // With the error_code overloads a missing folder yields an empty list instead of an exception.
    // The walk does not descend, so the files in outcomes/ stay out.
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file() && it->path().extension() == ".json") out.push_back(it->path());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace levelcheck
