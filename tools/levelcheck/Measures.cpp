/*
 * Plays a level's stored solution with its taps off, or the level with taps that ignore it, and
 * keeps the success counts in one JSON file per scene. Both measuring functions take the same
 * path: read the stored solution, take over its seed, widen the run limits, load what was measured
 * before, replace their own part and write the whole record back. Loading first is what lets a
 * tolerance run and a blind run share a file without wiping each other's results. Failures go out
 * through `say` and come back as false.
 */
#include "tools/levelcheck/Measures.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

#include "game/core/LevelCatalogue.h"
#include "tools/levelcheck/Campaign.h"
#include "tools/levelcheck/Centring.h"

namespace levelcheck {

using nlohmann::json;

namespace {

// Takes a fraction, not a percentage: 0.983 comes out as "98.3 %".
std::string percent(float rate) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.1f %%", 100.0 * rate);
    return buf;
}

// Spreads are stored as whole milliseconds, so 0.1 s is written as 100 and anything finer than a
// millisecond is rounded away.
json spreadsJson(const std::vector<SpreadResult>& v) {
    json a = json::array();
    for (const auto& r : v)
        a.push_back({{"sdMs", std::lround(r.spreadSeconds * 1000)}, {"trials", r.trials}, {"successes", r.successes}});
    return a;
}

// Undoes spreadsJson, turning 100 back into 0.1 s. A missing key or a wrong type throws a json
// exception, so call it inside a try block, as readMeasures does.
std::vector<SpreadResult> spreadsOf(const json& a) {
    std::vector<SpreadResult> out;
    for (const auto& r : a)
        out.push_back({r.at("sdMs").get<float>() / 1000.0f, r.at("trials").get<int>(), r.at("successes").get<int>()});
    return out;
}

// Runs as a person plays them: long enough to finish a slow way round, and not cut short while the
// sphere waits for a piece.
SearchOptions asPlayed(SearchOptions o, float seconds) {
    // The time limit is replaced outright, while the stall limit is only ever raised: 5 s becomes
    // 8 s, and 12 s stays 12 s.
    o.maxSeconds = seconds;
    o.stallSeconds = std::max(o.stallSeconds, 8.0f);
    return o;
}

// Reports its own failure, so callers just return false on an empty result.
std::optional<StoredSolution> stored(const SearchOptions& o, const std::filesystem::path& solutions, const Say& say) {
    std::string error;
    auto s = readSolution(timelinePath(solutions, o.scene), error);
    if (!s) say(o.scene + ": " + error);
    return s;
}

// Any read failure starts an empty record and drops the error, since a level measured for the
// first time has no file. A file that cannot be parsed is treated the same way, and the next
// `keep` writes over it.
LevelMeasures existing(const std::filesystem::path& solutions, const std::string& scene) {
    std::string error;
    auto m = readMeasures(solutions, scene, error);
    if (m) return *m;
    LevelMeasures fresh;
    // writeMeasures builds the file's path from this name, so it has to be set even on an empty
    // record.
    fresh.scene = scene;
    return fresh;
}

bool keep(const std::filesystem::path& solutions, const LevelMeasures& m, const Say& say) {
    std::string error;
    if (writeMeasures(solutions, m, error)) return true;
    say(m.scene + ": " + error);
    return false;
}

}  // namespace

std::filesystem::path measuresPath(const std::filesystem::path& solutions, const std::string& scene) {
    return solutions / "measures" / (scene + ".json");
}

std::optional<LevelMeasures> readMeasures(const std::filesystem::path& solutions, const std::string& scene,
                                          std::string& error) {
    const auto file = measuresPath(solutions, scene);
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file.string() + ": cannot be read";
        return std::nullopt;
    }
    try {
        json d = json::parse(in);
        LevelMeasures m;
        m.scene = d.at("scene").get<std::string>();
        // A file copied under another level's name would otherwise pass its numbers off as this
        // level's.
        if (m.scene != scene) {
            error = file.string() + ": /scene: names another scene";
            return std::nullopt;
        }
        // The file's keys differ from the field names: "tolerance" holds the tuning set and
        // "judged" the judging set. Each section is optional, and one that is absent leaves its
        // vector empty.
        if (d.contains("tolerance")) m.tuning = spreadsOf(d.at("tolerance"));
        if (d.contains("judged")) m.judging = spreadsOf(d.at("judged"));
        if (d.contains("blind")) {
            for (const auto& b : d.at("blind")) {
                BlindResult r;
                const std::string name = b.at("family").get<std::string>();
                for (BlindFamily f : {BlindFamily::None, BlindFamily::OneTap, BlindFamily::Alternating, BlindFamily::Random})
                    if (name == nameOf(f)) r.family = f;
                r.tries = b.at("tries").get<int>();
                r.completions = b.at("completions").get<int>();
                m.blind.push_back(r);
            }
            m.blindSampled = d.value("blindSampled", false);
        }
        return m;
    } catch (const json::exception& e) {
        // Covers text that is not JSON as well as missing keys and wrong types, so no json
        // exception leaves this function.
        error = file.string() + ": " + e.what();
        return std::nullopt;
    }
}

// Empty sets leave their key out, which readMeasures turns back into empty vectors. The sampled
// flag is written only together with blind results.
bool writeMeasures(const std::filesystem::path& solutions, const LevelMeasures& m, std::string& error) {
    json d = {{"scene", m.scene}};
    if (!m.tuning.empty()) d["tolerance"] = spreadsJson(m.tuning);
    if (!m.judging.empty()) d["judged"] = spreadsJson(m.judging);
    if (!m.blind.empty()) {
        json a = json::array();
        for (const auto& b : m.blind) a.push_back({{"family", nameOf(b.family)}, {"tries", b.tries}, {"completions", b.completions}});
        d["blind"] = a;
        d["blindSampled"] = m.blindSampled;
    }
    return writeText(measuresPath(solutions, m.scene), d.dump(1) + "\n", error);
}

// Spreads are compared in whole milliseconds, because one read from the file has been through a
// division and need not equal the caller's float bit for bit.
std::optional<SpreadResult> failureAt(const LevelMeasures& m, float spreadSeconds) {
    for (const auto* set : {&m.judging, &m.tuning})
        for (const auto& r : *set)
            if (std::lround(r.spreadSeconds * 1000) == std::lround(spreadSeconds * 1000)) return r;
    return std::nullopt;
}

bool measureTolerance(SearchOptions o, const std::filesystem::path& solutions, ToleranceOptions t, bool centre,
                      const Say& say) {
    auto s = stored(o, solutions, say);
    if (!s) return false;
    // The taps were stored together with this seed, so it replaces whatever seed the caller's
    // options carry.
    o.seed = s->seed;
    // Mistimed taps can make a run slower than the stored one: a solution that completes at 40 s
    // is followed for up to 60 s.
    o = asPlayed(o, s->completionTime + 20.0f);
    const auto play = levelPlayer(o);
    const Say progress = [&](const std::string& line) { say(o.scene + ": " + line); };
    FrameTimeline taps = tapsOf(*s);
    if (centre) {
        // Centring runs on the tuning set even when `t` asks for the judging set, so the judging
        // trials have no say in where the taps go.
        auto c = centreJointly(taps, 0.10f, {.set = TrialSet::Tuning, .trials = t.trials}, play, progress);
        const auto id = LevelCatalogue::parseSceneName(o.scene);
        if (c.taps != taps) {
            // Kept only where every tap still leaves a person its floor on its own, and no tap is
            // left waiting longer than the campaign allows.
            const int longerWait = lengthenedWait(taps, c.taps, longestWaitFramesOf(o.scene));
            // A negative `longerWait` means that no tap waits too long; otherwise it is a tap's
            // index from zero, hence the + 1 in the message. The windows are measured only once
            // the wait is acceptable.
            auto measured = longerWait < 0 ? measureSolution(o, c.taps, Centring::Off, say) : std::nullopt;
            const float floor = id.level ? windowFloor(*id.level) : 0.0f;
            if (longerWait >= 0) {
                // In the next branch, the 1e-4 lets a window that equals the floor pass in spite
                // of float rounding. A scene without a level number has a floor of 0.
                say(o.scene + ": joint centring would keep tap " + std::to_string(longerWait + 1) + " waiting over " +
                    std::to_string(std::lround(kLongestWaitSeconds)) + " s; stored taps kept");
            } else if (measured && narrowestWindow(measured->windows) + 1e-4f >= floor) {
                std::string error;
                // The moved solution is stored before `taps` changes, and a failed write ends the
                // function here. That way no rates are recorded for taps that never reached the
                // disk.
                if (!writeSolution(solutions, *measured, error)) {
                    say(o.scene + ": " + error);
                    return false;
                }
                taps = c.taps;
                say(o.scene + ": taps centred jointly, " + percent(c.before.successRate()) + " -> " +
                    percent(c.after.successRate()) + " complete at sd 100 ms; stored");
            } else {
                say(o.scene + ": joint centring would leave a tap below its floor; stored taps kept");
            }
        } else {
            say(o.scene + ": the stored taps already sit in the middle of their joint room");
        }
    }
    LevelMeasures m = existing(solutions, o.scene);
    // By now `taps` holds either the centred taps just stored or the stored ones unchanged, and
    // the trials play those.
    auto results = tolerance(taps, toleranceSpreads(), t, play, progress);
    (t.set == TrialSet::Judging ? m.judging : m.tuning) = results;
    if (centre && t.set == TrialSet::Tuning) m.judging.clear();  // judged on taps that are no longer stored
    std::string line = o.scene + ": " + (t.set == TrialSet::Judging ? "judged" : "tolerance") + ",";
    for (const auto& r : results)
        line += " sd " + std::to_string(std::lround(r.spreadSeconds * 1000)) + " ms fails " + percent(r.failureRate()) + ";";
    line += " " + std::to_string(t.trials) + " trials each";
    say(line);
    return keep(solutions, m, say);
}

// The horizon is ten seconds past the stored end or half as long again, whichever is later. A 12 s
// solution gives 22 s and a 30 s one gives 45 s; the two rules meet at 20 s.
std::vector<BlindResult> blindPlay(SearchOptions o, const StoredSolution& s, const BlindOptions& b, const Say& progress) {
    o.seed = s.seed;
    const int end = static_cast<int>(s.endFrame);
    const int horizon = std::max(end + static_cast<int>(std::lround(10.0f / kFrameSeconds)), end * 3 / 2);
    // Runs go on ten seconds past the horizon, so that a tap near it still has time to play out.
    o = asPlayed(o, horizon * kFrameSeconds + 10.0f);
    // Once the untapped run has ended, a later single tap could change nothing, so single taps
    // stop there. This run needs the seed and limits set above, or it would end at a different
    // frame from the sweep's own runs.
    const RunStats untapped = evaluate(o, {});
    const int lastTap = untapped.ended ? untapped.endFrame : horizon;
    return blindSweep(lastTap, horizon, b, levelPlayer(o), progress);
}

bool measureBlind(SearchOptions o, const std::filesystem::path& solutions, const BlindOptions& b, const Say& say) {
    auto s = stored(o, solutions, say);
    if (!s) return false;
    const Say progress = [&](const std::string& line) { say(o.scene + ": " + line); };
    LevelMeasures m = existing(solutions, o.scene);
    m.blind = blindPlay(o, *s, b, progress);
    // Only a step of 1 together with at least 1000 random streams counts as the full sweep; step 1
    // with 999 streams is still marked as a sample.
    m.blindSampled = b.oneTapStep != 1 || b.randomStreams < 1000;
    std::string line = o.scene + ": blind play completes";
    for (const auto& r : m.blind)
        line += " " + std::string(nameOf(r.family)) + " " + std::to_string(r.completions) + "/" + std::to_string(r.tries) + ";";
    say(line);
    return keep(solutions, m, say);
}

}  // namespace levelcheck
