// How the checker centres stored taps in their windows, on small rules that stand in for a level, so
// where each tap should end up can be worked out by hand.
#include <gtest/gtest.h>

#include <functional>

#include "tools/levelcheck/Centring.h"

namespace {

using levelcheck::Centring;
using levelcheck::FrameTimeline;
using levelcheck::Tap;

levelcheck::PlayRuns rule(std::function<bool(const FrameTimeline&)> completes) {
    return [completes](const std::vector<FrameTimeline>& timelines) {
        std::vector<levelcheck::RunStats> out;
        for (const auto& t : timelines) {
            levelcheck::RunStats r;
            r.ended = true;
            r.completed = completes(t);
            r.endFrame = (t.empty() ? 0 : t.back().first) + 300;
            r.score = static_cast<float>(r.endFrame) * levelcheck::kFrameSeconds;
            out.push_back(r);
        }
        return out;
    };
}

levelcheck::CentredTimeline centre(const FrameTimeline& taps, const levelcheck::PlayRuns& play, Centring how,
                                   int waitLimit, int slide) {
    levelcheck::CentringRules r;
    r.how = how;
    r.windows = {slide, 4};
    r.longestWaitFrames = waitLimit;
    const auto stats = play({taps}).front();
    EXPECT_TRUE(stats.completed) << "the timeline to centre completes";
    return levelcheck::centreTaps({taps, stats, levelcheck::windowsOf(taps, r.windows, play)}, r, play, "Rule", {});
}

std::vector<int> framesOf(const FrameTimeline& t) {
    std::vector<int> out;
    for (const auto& [f, tap] : t) out.push_back(f);
    return out;
}

// The first tap completes in a narrow window around 6.5 s, and again on wider ground from 8.7 s on,
// past the wait a tap may keep a person waiting.
TEST(Centring, KeepsEachTapInTheWindowItWasPlayedIn) {
    const auto play = rule([](const FrameTimeline& t) {
        const int first = t[0].first;
        return ((first >= 381 && first <= 399) || (first >= 520 && first <= 600)) && t[1].first >= 700 &&
               t[1].first <= 880;
    });
    const FrameTimeline played{{384, Tap::Grow}, {720, Tap::Shrink}};

    // A played timeline is centred where it was played.
    const auto inWindow = centre(played, play, Centring::InWindow, 480, 200);
    EXPECT_EQ(framesOf(inWindow.measured.taps), (std::vector<int>{390, 790}));
    EXPECT_EQ(inWindow.measured.windows[0].earliest, 381);
    EXPECT_EQ(inWindow.measured.windows[0].latest, 399);
    EXPECT_TRUE(inWindow.notes.empty());

    // A found timeline may go to the widest ground, but not past the longest wait after the start.
    const auto widest = centre(played, play, Centring::WidestGround, 0, 200);
    EXPECT_GE(widest.measured.taps[0].first, 520) << "without a limit the widest ground is the later one";
    const auto kept = centre(played, play, Centring::WidestGround, 480, 200);
    EXPECT_GE(kept.measured.taps[0].first, 381);
    EXPECT_LE(kept.measured.taps[0].first, 399);

    // Either way the centred taps still complete, and off leaves them be.
    for (const auto* c : {&inWindow, &widest, &kept}) EXPECT_TRUE(play({c->measured.taps}).front().completed);
    EXPECT_EQ(centre(played, play, Centring::Off, 480, 200).measured.taps, played);
}

TEST(Centring, MakesNoWaitLongerThanTheLimitAndSaysSo) {
    // Each tap free over a span of its own; the middles are 500, 940 and 1430.
    const auto play = rule([](const FrameTimeline& t) {
        return t[0].first >= 430 && t[0].first <= 570 && t[1].first >= 880 && t[1].first <= 1000 &&
               t[2].first >= 1400 && t[2].first <= 1460;
    });
    struct Case {
        std::vector<int> played, centred;
        std::vector<std::string> notes;  // the start of each note
    };
    const Case cases[] = {
        // The first tap stops at 8 s after the start; the second stops where the third would wait 8 s.
        {{440, 960, 1430}, {480, 950, 1430}, {"tap 1 is held at 8.00 s", "tap 2 is held at 15.83 s"}},
        // A wait over 8 s that was there already does not grow, and is named.
        {{500, 960, 1430}, {500, 950, 1430}, {"tap 2 is held at 15.83 s", "tap 1 waits 8.33 s after the start"}},
    };
    for (const auto& c : cases) {
        FrameTimeline taps;
        for (int f : c.played) taps.emplace_back(f, Tap::Grow);
        const auto got = centre(taps, play, Centring::InWindow, 480, 200);
        EXPECT_EQ(framesOf(got.measured.taps), c.centred);
        ASSERT_EQ(got.notes.size(), c.notes.size());
        for (size_t i = 0; i < c.notes.size(); ++i) EXPECT_EQ(got.notes[i].rfind(c.notes[i], 0), 0u) << got.notes[i];
        EXPECT_EQ(levelcheck::lengthenedWait(taps, got.measured.taps, 480), -1);
    }
    // Without a limit every tap goes to its middle.
    FrameTimeline taps{{440, Tap::Grow}, {960, Tap::Grow}, {1430, Tap::Grow}};
    const auto free = centre(taps, play, Centring::InWindow, 0, 200);
    EXPECT_EQ(framesOf(free.measured.taps), (std::vector<int>{500, 940, 1430}));
    EXPECT_EQ(levelcheck::lengthenedWait(taps, free.measured.taps, 480), 0);
    EXPECT_EQ(levelcheck::lengthenedWait(taps, free.measured.taps, 0), -1);
}

}  // namespace
