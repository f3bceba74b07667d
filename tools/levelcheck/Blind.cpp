/*
 * Builds tap timelines from frame counts and options alone, then counts how many complete the
 * level. The sweep takes the families in a fixed order, has the tries of each built in full, hands
 * them in batches to the caller's play function and adds up the completions it reports. Only that
 * function touches the level, so building the tries needs no simulation.
 */
#include "tools/levelcheck/Blind.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace levelcheck {

const char* nameOf(BlindFamily f) {
    switch (f) {
        case BlindFamily::None: return "no tap";
        case BlindFamily::OneTap: return "one tap";
        case BlindFamily::Alternating: return "alternating";
        case BlindFamily::Random: return "random";
    }
    return "?";
}

BlindOptions blindSample() {
    BlindOptions o;
    o.oneTapStep = 10;
    o.randomStreams = 100;
    return o;
}

std::vector<FrameTimeline> blindTries(BlindFamily f, int lastTapFrame, int horizonFrame, const BlindOptions& o) {
    std::vector<FrameTimeline> out;
    switch (f) {
        case BlindFamily::None:
            out.emplace_back();
            break;
        // The step is held to at least 1, or the loop would never end. With a step of 10 and a
        // last frame of 25, each side is tried at 1, 11 and 21: six tries.
        case BlindFamily::OneTap:
            for (Tap side : {Tap::Grow, Tap::Shrink})
                for (int frame = 1; frame <= lastTapFrame; frame += std::max(1, o.oneTapStep))
                    out.push_back({{frame, side}});
            break;
        // Two starting sides times 12 phases make 24 tries; phase 3 taps at frames 4, 16, 28 and
        // so on up to the horizon.
        case BlindFamily::Alternating:
            for (Tap first : {Tap::Grow, Tap::Shrink})
                for (int phase = 0; phase < kAlternatingGapFrames; ++phase) {
                    FrameTimeline t;
                    Tap side = first;
                    for (int frame = 1 + phase; frame <= horizonFrame; frame += kAlternatingGapFrames) {
                        t.emplace_back(frame, side);
                        side = side == Tap::Grow ? Tap::Shrink : Tap::Grow;
                    }
                    out.push_back(std::move(t));
                }
            break;
        case BlindFamily::Random:
            for (int stream = 0; stream < o.randomStreams; ++stream) {
                // Each stream has its own generator, seeded with its number, so its taps do not
                // depend on how many streams are run.
                TrialRandom random(trialSeed(static_cast<TrialSet>(o.seedSet), kRandomMeanGapSeconds, stream));
                FrameTimeline t;
                // Exponential gaps: taps at random moments, on average two a second.
                double at = 0;
                for (;;) {
                    // The negative log of a uniform draw is an exponential gap with mean 1, scaled
                    // here to frames: a draw of 0.5 gives 0.69 * 0.5 s, about 21 frames. The sum
                    // stays unrounded so that rounding errors do not pile up.
                    at += -std::log(random.uniform()) * kRandomMeanGapSeconds / kFrameSeconds;
                    // Frames must rise strictly: after a tap at 20, a moment of 20.3 moves to 21.
                    const int frame = std::max(t.empty() ? 1 : t.back().first + 1, static_cast<int>(std::lround(at)));
                    if (frame > horizonFrame) break;
                    t.emplace_back(frame, random.uniform() < 0.5 ? Tap::Grow : Tap::Shrink);
                }
                out.push_back(std::move(t));
            }
            break;
    }
    return out;
}

std::vector<BlindResult> blindSweep(int untappedEnd, int horizonFrame, const BlindOptions& o, const BatchPlay& play,
                                    const std::function<void(const std::string&)>& progress) {
    std::vector<BlindResult> out;
    for (BlindFamily f : {BlindFamily::None, BlindFamily::OneTap, BlindFamily::Alternating, BlindFamily::Random}) {
        const auto tries = blindTries(f, untappedEnd, horizonFrame, o);
        BlindResult r{f, static_cast<int>(tries.size()), 0};
        constexpr size_t batch = 120;
        // The last batch is cut to what is left: 250 tries go as 120, 120 and 10.
        for (size_t first = 0; first < tries.size(); first += batch) {
            std::vector<FrameTimeline> part(tries.begin() + static_cast<std::ptrdiff_t>(first),
                                            tries.begin() + static_cast<std::ptrdiff_t>(std::min(tries.size(), first + batch)));
            for (bool c : play(part)) r.completions += c ? 1 : 0;
            // Families that fit in one batch, such as no tap and alternating, report no progress.
            if (progress && tries.size() > batch) {
                char buf[96];
                std::snprintf(buf, sizeof buf, "blind %s: %zu/%zu tries, %d complete", nameOf(f),
                              std::min(tries.size(), first + batch), tries.size(), r.completions);
                progress(buf);
            }
        }
        out.push_back(r);
    }
    return out;
}

}  // namespace levelcheck
