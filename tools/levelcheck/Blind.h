#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/levelcheck/Tolerance.h"

namespace levelcheck {

// Blind play: taps that know nothing of the level. A level that such play finishes more than now and
// then asks nothing of the player. Four families of tries:
//   none         no tap at all;
//   one tap      a single tap of either side at any frame until the untapped run ends;
//   alternating  taps every 0.2 s, sides taking turns, at each of the 12 frames of the first tap's
//                phase and starting from either side;
//   random       streams of taps at random gaps (mean 0.5 s) on a random side.
enum class BlindFamily { None, OneTap, Alternating, Random };
const char* nameOf(BlindFamily f);

struct BlindOptions {
    int oneTapStep = 1;        // every how many frames the single tap is tried
    int randomStreams = 1000;  // random streams tried
    std::uint64_t seedSet = 1;
};
// The sample the suite runs: every 10th frame of the one-tap family, 100 random streams.
BlindOptions blindSample();

constexpr int kAlternatingGapFrames = 12;  // 0.2 s
constexpr float kRandomMeanGapSeconds = 0.5f;

// The tries of a family. One-tap tries tap up to `lastTapFrame` (the untapped run's end); the streams
// run to `horizonFrame`.
std::vector<FrameTimeline> blindTries(BlindFamily f, int lastTapFrame, int horizonFrame, const BlindOptions& o);

struct BlindResult {
    BlindFamily family = BlindFamily::None;
    int tries = 0;
    int completions = 0;
    float rate() const { return tries ? static_cast<float>(completions) / tries : 0.0f; }
};

// Plays every family. `untappedEnd` is the frame in which the level ends without a tap (the horizon
// when it never does).
std::vector<BlindResult> blindSweep(int untappedEnd, int horizonFrame, const BlindOptions& o, const BatchPlay& play,
                                    const std::function<void(const std::string&)>& progress = {});

// The most a family of blind play may complete from level 2 on.
constexpr float kBlindCeiling = 0.02f;

}  // namespace levelcheck
