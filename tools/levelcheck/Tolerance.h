#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/levelcheck/LevelSearch.h"

namespace levelcheck {

// How a person plays a stored solution: every tap off by its own timing error at once. Each tap is
// moved by a normal error of the spread, rounded to a frame and kept after the tap before it; the
// level is played with all of them moved and either completes or not.

// The spreads a level is measured at, seconds.
inline const std::vector<float>& toleranceSpreads() {
    static const std::vector<float> s{0.06f, 0.10f, 0.15f};
    return s;
}

// Trials are drawn from numbered sets of fixed seeds: the tuning set the checker uses while a level is
// built, and a judging set of other seeds on which its difficulty is read, so no level is fitted to
// the very trials it is judged on.
// The trials' own random numbers, the same on every machine and library.
class TrialRandom {
public:
    explicit TrialRandom(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next();
    double uniform();  // in (0, 1), never either end
    double normal();   // mean 0, deviation 1
private:
    std::uint64_t state_;
};

enum class TrialSet : std::uint64_t { Tuning = 1, Judging = 2 };
std::uint64_t trialSeed(TrialSet set, float spreadSeconds, int trial);

// The stored taps with every tap shifted on its own: the same seed gives the same shift.
FrameTimeline shiftedTaps(const FrameTimeline& taps, float spreadSeconds, std::uint64_t seed);

// Completes or not, one per timeline, in order: a level played headless, or any rule in a test.
using BatchPlay = std::function<std::vector<bool>(const std::vector<FrameTimeline>&)>;

struct SpreadResult {
    float spreadSeconds = 0;
    int trials = 0;
    int successes = 0;
    float successRate() const { return trials ? static_cast<float>(successes) / trials : 0.0f; }
    float failureRate() const { return 1.0f - successRate(); }
};

struct ToleranceOptions {
    TrialSet set = TrialSet::Tuning;
    int trials = 200;  // per spread
    int batch = 48;    // timelines handed to the player at once; progress after each
};

// The success rate of `taps` at each spread.
std::vector<SpreadResult> tolerance(const FrameTimeline& taps, const std::vector<float>& spreads,
                                    const ToleranceOptions& o, const BatchPlay& play,
                                    const std::function<void(const std::string&)>& progress = {});

// Centres each tap in the room it has together with its neighbours: over the trials of one spread,
// the mean shift of each tap among the runs that completed says which way its room lies while the
// others are off too; every tap moves by it, and again, while the success rate does not fall. Two taps
// that must stay a set time apart are moved as a pair this way, which no one-tap window shows.
struct JointCentring {
    FrameTimeline taps;
    SpreadResult before, after;
    int passes = 0;
};
JointCentring centreJointly(const FrameTimeline& taps, float spreadSeconds, const ToleranceOptions& o,
                            const BatchPlay& play, const std::function<void(const std::string&)>& progress = {});

// The level of `o.scene` played headless, `o.workers` side by side.
BatchPlay levelPlayer(const SearchOptions& o);

}  // namespace levelcheck
