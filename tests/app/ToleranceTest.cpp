// The checker's Monte Carlo of a person's timing and its blind play, on small rules that stand in for
// a level, so what they find can be worked out by hand; and once on a real level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "engine/services/Log.h"
#include "tools/levelcheck/Blind.h"
#include "tools/levelcheck/Solution.h"
#include "tools/levelcheck/Tolerance.h"

namespace {

using levelcheck::FrameTimeline;
using levelcheck::Tap;

// A level as a rule over tap frames.
levelcheck::BatchPlay rule(std::function<bool(const FrameTimeline&)> completes) {
    return [completes](const std::vector<FrameTimeline>& timelines) {
        std::vector<bool> out;
        for (const auto& t : timelines) out.push_back(completes(t));
        return out;
    };
}

TEST(Tolerance, ShiftsAreSeededPerTrialAndKeepTheTapsInOrder) {
    const FrameTimeline taps{{100, Tap::Grow}, {102, Tap::Shrink}, {104, Tap::Grow}, {400, Tap::Shrink}};
    const auto seed = levelcheck::trialSeed(levelcheck::TrialSet::Tuning, 0.1f, 7);
    EXPECT_EQ(levelcheck::shiftedTaps(taps, 0.1f, seed), levelcheck::shiftedTaps(taps, 0.1f, seed));
    // Other trials, another spread and the judging set draw other shifts.
    EXPECT_NE(seed, levelcheck::trialSeed(levelcheck::TrialSet::Tuning, 0.1f, 8));
    EXPECT_NE(seed, levelcheck::trialSeed(levelcheck::TrialSet::Tuning, 0.15f, 7));
    EXPECT_NE(seed, levelcheck::trialSeed(levelcheck::TrialSet::Judging, 0.1f, 7));

    // Taps two frames apart and a spread of half a second: they cross all the time unless kept in order.
    double sum = 0, squares = 0;
    const int trials = 4000;
    for (int t = 0; t < trials; ++t) {
        const auto s = levelcheck::shiftedTaps(taps, 0.5f, levelcheck::trialSeed(levelcheck::TrialSet::Tuning, 0.5f, t));
        ASSERT_EQ(s.size(), taps.size());
        EXPECT_GE(s.front().first, 1);
        for (size_t i = 0; i < s.size(); ++i) {
            EXPECT_EQ(s[i].second, taps[i].second) << "a shift never changes a tap's side";
            if (i > 0) {
                EXPECT_GT(s[i].first, s[i - 1].first);
            }
        }
        // The last tap is far from the others: its shift is the plain normal error, in whole frames.
        const double d = (s.back().first - 400) * levelcheck::kFrameSeconds;
        sum += d;
        squares += d * d;
    }
    EXPECT_NEAR(sum / trials, 0.0, 0.03);
    EXPECT_NEAR(std::sqrt(squares / trials), 0.5, 0.03);
}

TEST(Tolerance, SuccessRatesAreReproducibleAndFollowTheRoom) {
    // One tap with 12 frames of room either side: at sd 100 ms (6 frames) about 95 % land inside.
    const FrameTimeline taps{{300, Tap::Grow}};
    auto play = rule([](const FrameTimeline& t) { return std::abs(t[0].first - 300) <= 12; });
    const auto spreads = levelcheck::toleranceSpreads();
    levelcheck::ToleranceOptions o;
    o.trials = 1000;
    const auto a = levelcheck::tolerance(taps, spreads, o, play);
    const auto b = levelcheck::tolerance(taps, spreads, o, play);
    ASSERT_EQ(a.size(), 3u);
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].successes, b[i].successes) << "the same seeds, the same trials";
        EXPECT_EQ(a[i].trials, 1000);
    }
    // Room of ±12.5 frames: P(|N| < 12.5 / (sd / frame)) for 3.6, 6 and 9 frames of spread.
    EXPECT_NEAR(a[0].successRate(), 1.0, 0.01);
    EXPECT_NEAR(a[1].successRate(), 0.963, 0.02);
    EXPECT_NEAR(a[2].successRate(), 0.835, 0.03);
    o.set = levelcheck::TrialSet::Judging;
    const auto judged = levelcheck::tolerance(taps, spreads, o, play);
    EXPECT_NE(judged[2].successes, a[2].successes) << "the judging set draws other trials";
    EXPECT_NEAR(judged[2].successRate(), 0.835, 0.03);
}

// Two grows that must stay 15 to 27 frames apart, each free on its own over a long span: every
// one-tap window is roomy, yet a person misses the pair often when it is stored at the edge of its
// gap. Joint centring moves the pair so the gap sits in the middle, and the success rate rises.
TEST(Tolerance, CoupledTapsAreCentredTogether) {
    const FrameTimeline taps{{200, Tap::Grow}, {216, Tap::Grow}};
    auto play = rule([](const FrameTimeline& t) {
        const int gap = t[1].first - t[0].first;
        return t[0].first >= 100 && t[1].first <= 400 && gap >= 15 && gap <= 27;
    });
    levelcheck::ToleranceOptions o;
    o.trials = 400;
    const auto c = levelcheck::centreJointly(taps, 0.1f, o, play);
    EXPECT_LT(c.before.successRate(), 0.6f);
    EXPECT_GT(c.after.successRate(), c.before.successRate() + 0.1f);
    EXPECT_GE(c.passes, 1);
    const int gap = c.taps[1].first - c.taps[0].first;
    EXPECT_GE(gap, 19);
    EXPECT_LE(gap, 23);
    EXPECT_TRUE(play({c.taps}).front()) << "the centred taps still complete";

    // A level that a tap anywhere completes gives nothing to centre on.
    auto anything = rule([](const FrameTimeline&) { return true; });
    const auto still = levelcheck::centreJointly(taps, 0.1f, o, anything);
    EXPECT_EQ(still.passes, 0);
    EXPECT_EQ(still.after.successes, o.trials);
}

TEST(Blind, TheFamiliesTryWhatTheySay) {
    levelcheck::BlindOptions o;
    EXPECT_EQ(levelcheck::blindTries(levelcheck::BlindFamily::None, 600, 900, o), std::vector<FrameTimeline>{{}});

    const auto one = levelcheck::blindTries(levelcheck::BlindFamily::OneTap, 600, 900, o);
    ASSERT_EQ(one.size(), 1200u);
    EXPECT_EQ(one.front(), (FrameTimeline{{1, Tap::Grow}}));
    EXPECT_EQ(one.back(), (FrameTimeline{{600, Tap::Shrink}}));
    EXPECT_EQ(levelcheck::blindTries(levelcheck::BlindFamily::OneTap, 600, 900, levelcheck::blindSample()).size(), 120u);

    const auto alternating = levelcheck::blindTries(levelcheck::BlindFamily::Alternating, 600, 900, o);
    ASSERT_EQ(alternating.size(), 24u);
    std::vector<int> phases;
    for (const auto& t : alternating) {
        ASSERT_GE(t.size(), 2u);
        phases.push_back(t.front().first);
        for (size_t i = 1; i < t.size(); ++i) {
            EXPECT_EQ(t[i].first - t[i - 1].first, 12);
            EXPECT_NE(t[i].second, t[i - 1].second);
        }
        EXPECT_LE(t.back().first, 900);
        EXPECT_GT(t.back().first + 12, 900);
    }
    std::sort(phases.begin(), phases.end());
    for (int p = 0; p < 12; ++p) {
        EXPECT_EQ(phases[2 * p], 1 + p);
        EXPECT_EQ(phases[2 * p + 1], 1 + p);
    }
    EXPECT_EQ(alternating[0].front().second, Tap::Grow);
    EXPECT_EQ(alternating[12].front().second, Tap::Shrink);

    // Random streams: reproducible, about two taps a second, both sides.
    const auto streams = levelcheck::blindTries(levelcheck::BlindFamily::Random, 600, 3000, o);
    ASSERT_EQ(streams.size(), 1000u);
    EXPECT_EQ(streams, levelcheck::blindTries(levelcheck::BlindFamily::Random, 600, 3000, o));
    double taps = 0, grows = 0;
    for (const auto& t : streams) {
        taps += static_cast<double>(t.size());
        for (size_t i = 0; i < t.size(); ++i) {
            if (t[i].second == Tap::Grow) ++grows;
            if (i > 0) {
                EXPECT_GT(t[i].first, t[i - 1].first);
            }
        }
    }
    EXPECT_NEAR(taps / streams.size(), 3000 * levelcheck::kFrameSeconds / 0.5, 3.0);
    EXPECT_NEAR(grows / taps, 0.5, 0.01);
}

TEST(Blind, TheSweepCountsCompletionsPerFamily) {
    // A level that any stream tapping both sides before frame 100 completes.
    auto play = rule([](const FrameTimeline& t) {
        bool grow = false, shrink = false;
        for (auto& [f, tap] : t)
            if (f < 100) (tap == Tap::Grow ? grow : shrink) = true;
        return grow && shrink;
    });
    const auto r = levelcheck::blindSweep(600, 900, levelcheck::BlindOptions{}, play);
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].completions, 0);
    EXPECT_EQ(r[1].completions, 0);
    EXPECT_EQ(r[2].completions, 24);
    EXPECT_EQ(r[2].rate(), 1.0f);
    EXPECT_GT(r[3].rate(), 0.5f);
    EXPECT_LT(r[3].rate(), 1.0f);
}

}  // namespace
