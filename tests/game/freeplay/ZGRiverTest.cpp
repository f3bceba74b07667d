// The river: its plan, its predicted path and banks, its markers and the timing feedback.
#include "game/freeplay/ZGRiver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/ui/UiText.h"
#include "tests/game/freeplay/ShippedScene.h"
#include "tests/game/freeplay/RiverPilot.h"
#include "tests/game/freeplay/InPlay.h"

using freeplay_test::ShippedScene;
using freeplay_test::kFrame;
using tovrel::HapticType;
using tovrel::Vec3;

namespace {

struct RiverScene : ShippedScene {
    explicit RiverScene(std::uint64_t seed = 1) : ShippedScene("ZGRiver", seed) {
        river = component<ZGRiver>("River");
        feedback = component<tovrel::UiText>("HUD/TimingFeedback");
    }
    std::vector<Vec3> banks() const {
        std::vector<Vec3> out;
        for (const auto& o : river->liveObstacles())
            if (o) out.push_back(o->transform().position());
        return out;
    }
    // Runs frames until the next frame's clock reaches `t` (the frame nearest it).
    void runUntilNear(float t) {
        while (river->levelClock() + kFrame < t - kFrame / 2) frame();
    }
    ZGRiver* river = nullptr;
    tovrel::UiText* feedback = nullptr;
};

// A seed whose first frame plans its first change to satisfy `wanted`.
template <class Pred>
std::uint64_t seedWhere(Pred wanted) {
    for (std::uint64_t seed = 1; seed < 500; ++seed) {
        RiverScene s(seed);
        s.frame();
        if (wanted(s.river->plannedSegments().front())) return seed;
    }
    ADD_FAILURE() << "no seed found";
    return 1;
}

// Inside the channel: bank blocks both above and below the sphere within a short stretch of x.
bool betweenBanks(const RiverScene& s) {
    const Vec3 p = s.spherePosition();
    bool above = false, below = false;
    for (const Vec3& q : s.banks()) {
        if (std::abs(q.x - p.x) > 2) continue;
        above = above || q.y > p.y;
        below = below || q.y < p.y;
    }
    return above && below;
}

}  // namespace

TEST(ZGRiverTest, FirstFrameDrawsAStraightStretchAtTheStartSizeWithNoMarker) {
    for (std::uint64_t seed : {1u, 2u, 3u}) {
        RiverScene s(seed);
        ASSERT_NE(s.river, nullptr);
        const Vec3 start = s.spherePosition();
        s.frame();
        EXPECT_EQ(sphereControl::currentLevel, -5);
        ASSERT_EQ(s.river->plannedSegments().size(), 1u);
        const TimestampAndSize next = s.river->plannedSegments().front();
        EXPECT_GE(next.timeStamp, 1.0f);
        EXPECT_LE(next.timeStamp, 4.0f);
        EXPECT_TRUE(next.size == 1 || next.size == 3);
        ASSERT_EQ(s.river->drawnSegments().size(), 1u);
        EXPECT_EQ(s.river->drawnSegments().front(), TimestampAndSize(0, 2));
        EXPECT_TRUE(s.river->liveIndicators().empty());
        EXPECT_TRUE(s.river->pendingChanges().empty());  // the moment 0 has passed

        // Every 0.1 s up to the first moment, a block 8 m above and 8 m below the straight path.
        const std::vector<Vec3> banks = s.banks();
        const auto steps = static_cast<size_t>(std::ceil(next.timeStamp / ZGRiver::SIMULATION_STEP));
        ASSERT_EQ(banks.size(), 2 * steps);
        for (size_t i = 0; i < banks.size(); i += 2) {
            EXPECT_NEAR(banks[i].y - start.y, -8.0f, 1e-3f);
            EXPECT_NEAR(banks[i + 1].y - start.y, 8.0f, 1e-3f);
            EXPECT_FLOAT_EQ(banks[i].x, banks[i + 1].x);
        }
        // The clock has run one frame when the start's change is drawn; the sphere, launched in
        // that frame, was where the path begins one frame earlier.
        const float begin = start.x - 15 * kFrame;
        EXPECT_NEAR(banks[0].x - begin, 1.5f, 1e-3f);
        EXPECT_NEAR(banks.back().x - begin, 15 * next.timeStamp, 1e-2f);
        EXPECT_FLOAT_EQ(s.river->lastSimulationTime(), next.timeStamp);
    }
}

TEST(ZGRiverTest, FirstMomentBelowAnticipationIsDrawnInTheSecondFrame) {
    RiverScene s(seedWhere([](const TimestampAndSize& e) { return e.timeStamp < 1.5f; }));
    s.frame();
    const TimestampAndSize first = s.river->plannedSegments().front();
    s.frame();
    ASSERT_EQ(s.river->drawnSegments().size(), 2u);
    EXPECT_EQ(s.river->drawnSegments().back(), first);
    ASSERT_EQ(s.river->liveIndicators().size(), 1u);
    // The marker stands where the path is at that moment, and says which way the size goes.
    const auto& marker = s.river->liveIndicators().front();
    EXPECT_EQ(marker->name, first.size == 3 ? "GrowMarker" : "ShrinkMarker");
    EXPECT_TRUE(marker->activeSelf());
    EXPECT_NEAR(marker->transform().position().x, 15 * first.timeStamp, 0.3f);
}

// A draw while an earlier change is still to come goes on from the simulated path; once every
// change has had its moment, the path starts again from where the real sphere will be.
TEST(ZGRiverTest, ReAnchorsOnlyWhenNoChangeIsPending) {
    RiverScene s;
    s.frame();
    ASSERT_TRUE(s.river->pendingChanges().empty());
    // Move the real sphere away: the next draw must start from it.
    s.body->setPosition(s.body->position() + Vec3(0, 40, 0));
    s.sphereObject->transform().setPosition(s.body->position());
    const Vec3 real = s.spherePosition();
    const float momentA = s.river->plannedSegments().front().timeStamp;
    s.river->drawNextSegmentInQueue();
    ASSERT_EQ(s.river->pendingChanges().size(), 1u);
    // Size 2 lifts nothing: the sphere flies straight on to A's moment.
    const Vec3 anchored = real + s.body->velocity() * (momentA - s.river->levelClock());
    ASSERT_EQ(s.river->liveIndicators().size(), 1u);
    EXPECT_NEAR(glm::length(s.river->liveIndicators().back()->transform().position() - anchored), 0, 1e-3f);

    // A is still ahead: this draw continues from the end of the simulated path.
    const Vec3 pathEnd = s.river->simulatedPosition();
    s.body->setPosition(s.body->position() + Vec3(0, -90, 0));
    s.river->drawNextSegmentInQueue();
    ASSERT_EQ(s.river->liveIndicators().size(), 2u);
    EXPECT_EQ(s.river->liveIndicators().back()->transform().position(), pathEnd);
}

// Each stretch goes on from the moment the last one reached: no step is taken twice at the seam,
// and the path's clock lands on every planned moment.
TEST(ZGRiverTest, StretchesJoinAtThePlannedMomentsWithoutARepeatedStep) {
    RiverScene s(4);
    freeplay_test::RiverPilot pilot(kFrame);
    std::uint64_t steps = 0;
    float from = 0;
    for (int draws = 0; draws < 12;) {
        const std::uint64_t drawn = s.river->simulatedSteps();
        pilot.beforeFrame(*s.river, *s.input);
        s.frame();
        ASSERT_FALSE(s.ended());
        if (s.river->simulatedSteps() == drawn) continue;
        const float to = s.river->plannedSegments().front().timeStamp;
        const auto expected = static_cast<std::uint64_t>(std::ceil((to - from) / ZGRiver::SIMULATION_STEP - 1e-4f));
        EXPECT_EQ(s.river->simulatedSteps() - steps, expected) << "draw " << draws;
        EXPECT_FLOAT_EQ(s.river->lastSimulationTime(), to);
        steps = s.river->simulatedSteps();
        from = to;
        ++draws;
    }
}

TEST(ZGRiverTest, SphereMakingThePlannedChangesStaysInTheChannel) {
    for (std::uint64_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        RiverScene s(seed);
        freeplay_test::RiverPilot pilot(kFrame);
        bool perfectSeen = false;
        while (pilot.taps() < 10) {
            pilot.beforeFrame(*s.river, *s.input);
            s.frame();
            ASSERT_FALSE(s.ended()) << "seed " << seed << " at " << s.river->levelClock() << " s";
            ASSERT_TRUE(betweenBanks(s)) << "seed " << seed << " at " << s.river->levelClock() << " s";
            perfectSeen = perfectSeen || (s.feedback->text == ZGRiver::PERFECT_TEXT && s.feedback->color.a > 0.9f);
            // Nothing piles up: one change planned ahead, three remembered, 200 blocks, 3 markers.
            ASSERT_EQ(s.river->plannedSegments().size(), 1u);
            ASSERT_LE(s.river->drawnSegments().size(), ZGRiver::MAX_HISTORY);
            ASSERT_LE(s.river->liveObstacles().size(), ZGRiver::MAX_OBSTACLES);
            ASSERT_LE(s.river->liveIndicators().size(), ZGRiver::MAX_INDICATORS);
        }
        EXPECT_TRUE(perfectSeen) << "seed " << seed;
        EXPECT_EQ(s.river->liveObstacles().size(), ZGRiver::MAX_OBSTACLES);
        EXPECT_EQ(s.river->liveIndicators().size(), ZGRiver::MAX_INDICATORS);
    }
}

TEST(ZGRiverTest, TimingIsJudgedAgainstTheOldestMatchingChange) {
    const tovrel::Ring<TimestampAndSize> drawn{{0, 2}, {10.0f, 3}, {10.08f, 3}, {10.02f, 1}};
    struct Case {
        float now;
        int target;
        std::optional<float> offset;
    };
    const Case cases[] = {
        {10.09f, 3, 0.09f},  // both grows are close: the older one, not the nearer one
        {10.03f, 3, 0.03f},
        {10.03f, 1, 0.01f},
        {10.15f, 3, 0.07f},
        {10.20f, 3, std::nullopt},  // 0.1 s or more away is no match
        {0.01f, 2, 0.01f},
        {10.0f, 5, std::nullopt},   // a grow at the largest size
        {10.0f, -1, std::nullopt},  // a shrink at the smallest
    };
    for (const Case& c : cases) {
        const auto got = ZGRiver::timingOffset(drawn, c.now, c.target);
        ASSERT_EQ(got.has_value(), c.offset.has_value()) << c.now << " " << c.target;
        if (got) {
            EXPECT_NEAR(*got, *c.offset, 1e-4f) << c.now << " " << c.target;
        }
    }
}

TEST(ZGRiverTest, PlanLeansAgainstFastVerticalFlight) {
    EXPECT_FLOAT_EQ(ZGRiver::growChance(-25.01f), 0.9f);
    EXPECT_FLOAT_EQ(ZGRiver::growChance(-25.0f), 0.5f);
    EXPECT_FLOAT_EQ(ZGRiver::growChance(0.0f), 0.5f);
    EXPECT_FLOAT_EQ(ZGRiver::growChance(25.0f), 0.5f);
    EXPECT_FLOAT_EQ(ZGRiver::growChance(25.01f), 0.1f);
    RiverScene s;
    s.frame();
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(s.river->generateNewSize(0), 1);
        EXPECT_EQ(s.river->generateNewSize(4), 3);
        const int n = s.river->generateNewSize(2);
        EXPECT_TRUE(n == 1 || n == 3);
    }
}

// The start's change (0, size 2) never earns feedback: every tap asks for another size.
TEST(ZGRiverTest, TapsAtTheStartEarnNothing) {
    RiverScene s;
    s.frame();
    s.input->pressKey("up");
    s.frame();
    s.input->tap(100, 300);
    s.frame();
    EXPECT_GT(s.river->timeSinceLastTimelyTap(), 0.5f);
    EXPECT_TRUE(s.haptics->played.empty());
    EXPECT_FLOAT_EQ(s.feedback->color.a, 0.0f);
}

// A touch and a key in the same frame are judged each on its own; the top fifth is the HUD's.
TEST(ZGRiverTest, TouchAndKeyInOneFrameAreJudgedSeparately) {
    const std::uint64_t seed = seedWhere([](const TimestampAndSize& e) { return e.size == 3; });
    struct Case {
        float tapX, tapY;
        const char* key;
        size_t haptics;
    };
    const float low = freeplay_test::kScreenH / 2.0f;
    const float top = freeplay_test::kScreenH - freeplay_test::kScreenH / 5;  // the HUD's fifth begins here
    const Case cases[] = {
        {1000, low, "up", 2},   // both grow, both on time
        {1000, low, "down", 1}, // the touch grows; the key asks for a shrink
        {100, low, "up", 1},    // the touch shrinks; the key grows
        {1000, top, "up", 1},   // the touch is in the HUD's fifth
    };
    for (const Case& c : cases) {
        RiverScene s(seed);
        s.frame();
        const float moment = s.river->plannedSegments().front().timeStamp;
        s.runUntilNear(moment);
        s.haptics->clear();
        s.input->tap(c.tapX, c.tapY);
        s.input->pressKey(c.key);
        s.frame();
        EXPECT_EQ(s.haptics->played.size(), c.haptics) << c.tapX << "," << c.tapY << " " << c.key;
        for (HapticType h : s.haptics->played) EXPECT_EQ(h, HapticType::MediumImpact);
        EXPECT_EQ(s.feedback->text, ZGRiver::PERFECT_TEXT);
    }
}

TEST(ZGRiverTest, NiceOrPerfectFadesOverHalfASecond) {
    const std::uint64_t seed = seedWhere([](const TimestampAndSize& e) { return e.size == 3; });
    struct Case {
        float early;  // seconds before the moment
        const char* text;
        HapticType haptic;
    };
    for (const Case& c : {Case{0.0f, ZGRiver::PERFECT_TEXT, HapticType::MediumImpact},
                          Case{0.075f, ZGRiver::NICE_TEXT, HapticType::LightImpact}}) {
        RiverScene s(seed);
        s.frame();
        s.runUntilNear(s.river->plannedSegments().front().timeStamp - c.early);
        s.haptics->clear();
        s.input->pressKey("up");
        s.frame();
        EXPECT_EQ(s.feedback->text, c.text);
        ASSERT_EQ(s.haptics->played.size(), 1u);
        EXPECT_EQ(s.haptics->played[0], c.haptic);
        // The fade starts in the frame of the tap.
        EXPECT_NEAR(s.feedback->color.a, 1 - kFrame / 0.5f, 1e-4f);
        s.frames(14);
        EXPECT_NEAR(s.feedback->color.a, 0.5f, 1e-4f);
        s.frames(15);
        EXPECT_FLOAT_EQ(s.feedback->color.a, 0.0f);
        s.frames(60);
        EXPECT_FLOAT_EQ(s.feedback->color.a, 0.0f);
    }
}

TEST(ZGRiverTest, MarkersShowTheirDirectionAndSizeAndAtMostThreeStay) {
    RiverScene s;
    s.frame();
    struct Case {
        int from, to;
        const char* marker;
        float scale;
    };
    const Case cases[] = {{0, 1, "GrowMarker", 0.6f}, {4, 3, "ShrinkMarker", 0.8f}, {3, 4, "GrowMarker", 0.9f},
                          {1, 0, "ShrinkMarker", 0.5f}};
    std::vector<tovrel::Handle<tovrel::Object>> made;
    for (const Case& c : cases) {
        s.river->instantiateSizeIndicator(Vec3(5, 6, 0), c.from, c.to);
        const auto& m = s.river->liveIndicators().back();
        made.push_back(m);
        EXPECT_EQ(m->name, c.marker);
        EXPECT_TRUE(m->activeSelf());
        EXPECT_EQ(m->transform().position(), Vec3(5, 6, 0));
        EXPECT_NEAR(m->transform().localScale.x, c.scale, 1e-5f);
        EXPECT_NEAR(m->transform().localScale.y, c.scale, 1e-5f);
        EXPECT_EQ(m->transform().localScale.z, 0.0f);
    }
    s.frame();
    EXPECT_EQ(s.river->liveIndicators().size(), ZGRiver::MAX_INDICATORS);
    EXPECT_FALSE(freeplay_test::inPlay(made.front()));  // the oldest went
    // The templates stay hidden.
    EXPECT_FALSE(s.engine->findPath("Markers/GrowMarker")->activeSelf());
    EXPECT_FALSE(s.engine->findPath("Markers/ShrinkMarker")->activeSelf());
}

TEST(ZGRiverTest, WorldShiftMovesThePathWithTheWorld) {
    RiverScene s;
    s.frame();
    const Vec3 before = s.river->simulatedPosition();
    const Vec3 offset(-1024, 2048, 0);
    s.engine->shiftWorld(offset);
    EXPECT_EQ(s.river->simulatedPosition(), before + offset);
}
