/*
 * Estimates how often a timeline still completes when its taps are all mistimed at once, and uses
 * the same trials to move taps to better places. A trial's seed comes from its set, spread and
 * number; shiftedTaps turns that seed into a moved timeline, and the BatchPlay callback says
 * whether it completes. tolerance only counts the outcomes, while centreJointly also keeps the
 * moved timelines to learn which shifts went with success. Both rely on the callback answering in
 * the order of the timelines it was given.
 */
#include "tools/levelcheck/Tolerance.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace levelcheck {

namespace {

// The state is advanced by a fixed step and the result is a scrambled copy of it, so the caller's
// variable must be kept between calls to get new numbers.
std::uint64_t splitmix(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::string percent(float rate) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.1f %%", 100.0 * rate);
    return buf;
}

}  // namespace

std::uint64_t TrialRandom::next() { return splitmix(state_); }

// The top 53 bits fill a double's precision. The added half makes the smallest result 2^-54
// instead of 0, which normal() needs because it takes the logarithm.
double TrialRandom::uniform() { return (static_cast<double>(next() >> 11) + 0.5) * 0x1.0p-53; }

// Box-Muller by hand: the standard library's normal distribution is free to differ between
// libraries, and the trials must be the same everywhere.
double TrialRandom::normal() {
    // Two draws are used up per normal value, u for the distance and v for the angle; their order
    // is part of what makes a seed repeatable.
    const double u = uniform(), v = uniform();
    return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * 3.14159265358979323846 * v);
}

// Set, spread in milliseconds and trial sit in separate bit ranges: the trial below bit 24, the
// spread from bit 24, the set from bit 32. They stay apart while the spread is under 256 ms and
// the trial number under 16,777,216.
std::uint64_t trialSeed(TrialSet set, float spreadSeconds, int trial) {
    std::uint64_t s = static_cast<std::uint64_t>(set) * 0x100000000ull +
                      static_cast<std::uint64_t>(std::lround(spreadSeconds * 1000.0f)) * 0x1000000ull +
                      static_cast<std::uint64_t>(trial);
    return splitmix(s);
}

FrameTimeline shiftedTaps(const FrameTimeline& taps, float spreadSeconds, std::uint64_t seed) {
    FrameTimeline out = taps;
    TrialRandom random(seed);
    int previous = 0;
    for (auto& [frame, tap] : out) {
        const double shift = random.normal() * spreadSeconds / kFrameSeconds;
        // Frames stay at 1 or later and strictly rising. If taps at 10 and 12 are shifted to 14
        // and 9, the second lands on 15, so the order of taps survives large errors.
        frame = std::max(previous + 1, static_cast<int>(std::lround(frame + shift)));
        previous = frame;
    }
    return out;
}

namespace {

// The trials of one spread, all played; `shifted` receives the timelines in trial order.
std::vector<bool> playTrials(const FrameTimeline& taps, float spread, const ToleranceOptions& o,
                             const BatchPlay& play, std::vector<FrameTimeline>* shifted,
                             const std::function<void(const std::string&)>& progress, const std::string& label) {
    std::vector<bool> completed;
    completed.reserve(static_cast<size_t>(o.trials));
    // A batch of at least 1 keeps the loop advancing. With 200 trials and a batch of 48 the player
    // gets four batches of 48 and one of 8.
    const int batch = std::max(1, o.batch);
    for (int first = 0; first < o.trials; first += batch) {
        std::vector<FrameTimeline> timelines;
        for (int t = first; t < std::min(o.trials, first + batch); ++t)
            timelines.push_back(shiftedTaps(taps, spread, trialSeed(o.set, spread, t)));
        auto results = play(timelines);
        completed.insert(completed.end(), results.begin(), results.end());
        if (shifted) shifted->insert(shifted->end(), timelines.begin(), timelines.end());
        if (progress) {
            const int done = static_cast<int>(completed.size());
            const int ok = static_cast<int>(std::count(completed.begin(), completed.end(), true));
            progress(label + " sd " + std::to_string(std::lround(spread * 1000)) + " ms: " + std::to_string(done) + "/" +
                     std::to_string(o.trials) + " trials, " + percent(static_cast<float>(ok) / done) + " complete");
        }
    }
    return completed;
}

SpreadResult resultOf(float spread, const std::vector<bool>& completed) {
    return {spread, static_cast<int>(completed.size()),
            static_cast<int>(std::count(completed.begin(), completed.end(), true))};
}

}  // namespace

std::vector<SpreadResult> tolerance(const FrameTimeline& taps, const std::vector<float>& spreads,
                                    const ToleranceOptions& o, const BatchPlay& play,
                                    const std::function<void(const std::string&)>& progress) {
    std::vector<SpreadResult> out;
    for (float spread : spreads)
        out.push_back(resultOf(spread, playTrials(taps, spread, o, play, nullptr, progress, "tolerance")));
    return out;
}

JointCentring centreJointly(const FrameTimeline& taps, float spread, const ToleranceOptions& o, const BatchPlay& play,
                            const std::function<void(const std::string&)>& progress) {
    JointCentring c;
    c.taps = taps;
    std::vector<FrameTimeline> shifted;
    auto completed = playTrials(taps, spread, o, play, &shifted, {}, "");
    c.before = c.after = resultOf(spread, completed);
    // At least one success is required because the mean below divides by the number of completed
    // trials. The cap of ten ends passes that keep moving taps without changing the rate.
    for (int pass = 0; pass < 10 && c.after.successes > 0; ++pass) {
        // Where each tap sat in the runs that completed, on average, relative to where it is stored.
        FrameTimeline moved = c.taps;
        int previous = 0;
        for (size_t i = 0; i < moved.size(); ++i) {
            double sum = 0;
            int n = 0;
            for (size_t t = 0; t < shifted.size(); ++t)
                if (completed[t]) {
                    sum += shifted[t][i].first - c.taps[i].first;
                    ++n;
                }
            // If a tap at frame 100 sat at 101, 103 and 105 in the completed trials, its mean
            // shift is 3 and it moves to 103. The lower bound keeps it after the tap before it.
            moved[i].first = std::max(previous + 1, c.taps[i].first + static_cast<int>(std::lround(sum / n)));
            previous = moved[i].first;
        }
        // Stop when no tap moves, or when the new timeline fails even with its taps placed
        // exactly, since it is the one that would be kept.
        if (moved == c.taps || !play({moved}).front()) break;
        std::vector<FrameTimeline> movedShifted;
        // The seeds do not depend on the taps, so the new timeline meets the same timing errors as
        // the old one and the two success counts can be compared directly.
        auto movedCompleted = playTrials(moved, spread, o, play, &movedShifted, {}, "");
        const SpreadResult r = resultOf(spread, movedCompleted);
        if (progress)
            progress("joint centring pass " + std::to_string(pass + 1) + ": " + percent(c.after.successRate()) + " -> " +
                     percent(r.successRate()) + " complete at sd " + std::to_string(std::lround(spread * 1000)) + " ms");
        // A worse result leaves c at the last accepted timeline; an equal one is accepted and
        // tried further.
        if (r.successes < c.after.successes) break;
        c.taps = std::move(moved);
        c.after = r;
        shifted = std::move(movedShifted);
        completed = std::move(movedCompleted);
        ++c.passes;
    }
    return c;
}

BatchPlay levelPlayer(const SearchOptions& o) {
    // The options are captured by copy, so the returned player does not depend on the caller's
    // object staying alive.
    return [o](const std::vector<FrameTimeline>& timelines) {
        std::vector<bool> out;
        for (const auto& r : evaluateAll(o, timelines)) out.push_back(r.completed);
        return out;
    };
}

}  // namespace levelcheck
