#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/levelcheck/Blind.h"
#include "tools/levelcheck/Tolerance.h"

namespace levelcheck {

// What the checker measured of a level as a person plays it, kept in solutions/measures/NAME.json
// beside the stored solution: the success rates with every tap off (the tuning set and the judging
// set) and the blind sweep.
struct LevelMeasures {
    std::string scene;
    std::vector<SpreadResult> tuning;
    std::vector<SpreadResult> judging;
    std::vector<BlindResult> blind;
    bool blindSampled = false;  // the suite's sample rather than the full sweep
};

std::filesystem::path measuresPath(const std::filesystem::path& solutions, const std::string& scene);
// Nothing when the file is missing or unreadable (`error` says which).
std::optional<LevelMeasures> readMeasures(const std::filesystem::path& solutions, const std::string& scene,
                                          std::string& error);
bool writeMeasures(const std::filesystem::path& solutions, const LevelMeasures& m, std::string& error);

// The judging set's result at a spread when there is one, else the tuning set's.
std::optional<SpreadResult> failureAt(const LevelMeasures& m, float spreadSeconds);

using Say = std::function<void(const std::string&)>;

// `--tolerance`: plays the stored solution of `o.scene` with every tap off, at each spread, and keeps
// the result. With `centre`, first moves its taps to the middle of their joint room and stores the
// moved solution (its windows measured again).
bool measureTolerance(SearchOptions o, const std::filesystem::path& solutions, ToleranceOptions t, bool centre,
                      const Say& say);

// The blind sweep of a stored solution's level: single taps until the untapped run ends, streams
// until well past the stored end.
std::vector<BlindResult> blindPlay(SearchOptions o, const StoredSolution& s, const BlindOptions& b, const Say& progress = {});

// `--blind`: the blind sweep of `o.scene`, kept beside its stored solution.
bool measureBlind(SearchOptions o, const std::filesystem::path& solutions, const BlindOptions& b, const Say& say);

}  // namespace levelcheck
