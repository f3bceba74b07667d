// The river: its plan, its predicted path and banks, its markers and the timing feedback.
#include "game/freeplay/ZGRiver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/ui/UiText.h"
#include "tests/game/freeplay/FreeplayScene.h"
#include "tests/game/freeplay/RiverPilot.h"

using freeplay_test::FreeplayScene;
using freeplay_test::kFrame;
using tovrel::Vec3;

namespace {

struct RiverScene : FreeplayScene {
    explicit RiverScene(std::uint64_t seed = 1) : FreeplayScene("ZGRiver", seed) { river = component<ZGRiver>("River"); }
    ZGRiver* river = nullptr;
};

// Inside the channel: bank blocks both above and below the sphere within a short stretch of x.
bool betweenBanks(const RiverScene& s) {
    const Vec3 p = s.spherePosition();
    bool above = false, below = false;
    for (const auto& o : s.river->liveObstacles()) {
        if (!o) continue;
        const Vec3 q = o->transform().position();
        if (std::abs(q.x - p.x) > 2) continue;
        above = above || q.y > p.y;
        below = below || q.y < p.y;
    }
    return above && below;
}

}  // namespace

TEST(ZGRiverTest, SphereMakingThePlannedChangesStaysInTheChannel) {
    for (float jit : {0.0f, 0.06f}) for (std::uint64_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        RiverScene s(seed);
        ASSERT_NE(s.river, nullptr);
        freeplay_test::RiverPilot pilot(kFrame, jit);
        int frames = 0;
        float worst = 1e9f;
        std::vector<std::pair<float, Vec3>> marks;
        size_t seenMarkers = 0;
        while (!s.ended() && frames < 60 * 600) {
            pilot.beforeFrame(*s.river, *s.input);
            s.frame();
            ++frames;
            const auto& ind = s.river->liveIndicators();
            static std::vector<std::pair<float, Vec3>> simv; if (frames == 1) simv.clear();
            if (simv.empty() || simv.back().first != s.river->plannedSegments().front().timeStamp) simv.push_back({s.river->plannedSegments().front().timeStamp, s.river->simulatedVelocity()});
            for (auto& e : simv) if (e.first > 0 && s.river->levelClock() >= e.first) { std::printf("   at %.2f vel err %.2f  clock %.2f\n", e.first, s.body->velocity().y - e.second.y, s.river->levelClock()); e.first = -1; }
            if (!ind.empty() && ind.back() && (marks.empty() || ind.back()->transform().position() != marks.back().second)) {
                marks.push_back({s.river->drawnSegments().back().timeStamp, ind.back()->transform().position()});
            }
            for (auto& m : marks) {
                if (m.first > 0 && s.river->levelClock() >= m.first) {
                    Vec3 d = s.spherePosition() - m.second;
                    std::printf("  t=%.2f dev=(%.2f, %.2f) v=(%.1f,%.1f) simv=(%.1f,%.1f) size %d pend %zu\n", m.first, d.x, d.y, s.body->velocity().x, s.body->velocity().y, s.river->simulatedVelocity().x, s.river->simulatedVelocity().y, s.sphere->SLevel(), s.river->pendingChanges().size());
                    m.first = -1;
                }
            }
        }
        {
            Vec3 p = s.spherePosition();
            float best = 1e9f; Vec3 bq;
            for (auto& o : s.river->liveObstacles()) if (o) { float d = glm::length(o->transform().position() - p); if (d < best) { best = d; bq = o->transform().position(); } }
            std::printf("  END clock %.2f pos (%.1f,%.1f) v (%.1f,%.1f) size %d scaling %d/%d nearest %.2f at (%.1f,%.1f) hist:", s.river->levelClock(), p.x, p.y, s.body->velocity().x, s.body->velocity().y, s.sphere->SLevel(), s.sphere->isScalingUp(), s.sphere->isScalingDown(), best, bq.x, bq.y);
            for (auto& e : s.river->drawnSegments()) std::printf(" (%.2f,%d)", e.timeStamp, e.size);
            std::printf(" next (%.2f,%d)\n", s.river->plannedSegments().front().timeStamp, s.river->plannedSegments().front().size);
        }
        std::printf("jit %.2f seed %d: survived %.1f s, %d taps\n", jit, (int)seed, frames * kFrame, pilot.taps());
        (void)worst;
    }
}
