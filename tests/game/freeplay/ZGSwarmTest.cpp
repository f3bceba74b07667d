// The swarm: its start-up field, where new blocks land, what is cleared, the cap, and the end.
#include "game/freeplay/ZGSwarm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "tests/game/freeplay/ShippedScene.h"
#include "tests/game/freeplay/InPlay.h"

using freeplay_test::ShippedScene;
using tovrel::Handle;
using tovrel::Object;
using tovrel::Vec3;

namespace {

struct SwarmScene : ShippedScene {
    explicit SwarmScene(std::uint64_t seed = 1) : ShippedScene("ZGSwarm", seed) { swarm = component<ZGSwarm>("Swarm"); }
    // Skips handles whose object is gone and keeps the list's order, oldest first. The raw
    // pointers are good only until the swarm destroys a block, so tests that run on past a removal
    // keep a Handle instead.
    std::vector<Object*> live() const {
        std::vector<Object*> out;
        for (const auto& o : swarm->liveObstacles())
            if (o) out.push_back(o.get());
        return out;
    }
    // The sphere held still where it stands (a stopped sphere behind the summary, or a test).
    void holdSphere() {
        // Call this after the first frame: that frame launches the sphere at 15 and would undo an
        // earlier stop.
        body->setVelocity(Vec3(0));
        sphere->lastVelocity = Vec3(0);
    }
    ZGSwarm* swarm = nullptr;
};

}  // namespace

TEST(ZGSwarmTest, StartUpFieldLiesAheadAndOnlyTheFirstBlockKeepsTheBody) {
    for (std::uint64_t seed : {1u, 2u, 3u, 4u, 5u}) {
        SwarmScene s(seed);
        ASSERT_NE(s.swarm, nullptr);
        const Vec3 start = s.spherePosition();
        s.frame();
        EXPECT_EQ(sphereControl::currentLevel, -3);
        EXPECT_EQ(s.body->velocity(), Vec3(15, 0, 0));
        const std::vector<Object*> live = s.live();
        // Nine at the start, then the repeating spawn's first call at once.
        ASSERT_EQ(live.size(), 10u);
        for (size_t i = 0; i < 9; ++i) {
            const Vec3 p = live[i]->transform().position();
            // Measured from where the sphere stood before the frame, as the field is laid out
            // around the start and the launch then moves the sphere on.
            EXPECT_GE(p.x - start.x, 70.0f) << "seed " << seed << " block " << i;
            EXPECT_LE(p.x - start.x, 244.0f) << "seed " << seed << " block " << i;
            EXPECT_LE(std::abs(p.y - start.y), 100.0f);
            const Vec3 scale = live[i]->transform().localScale;
            EXPECT_TRUE(scale.x >= 1 && scale.x <= 14 && scale.x == std::floor(scale.x)) << scale.x;
            EXPECT_TRUE(scale.y >= 1 && scale.y <= 21 && scale.y == std::floor(scale.y)) << scale.y;
            EXPECT_TRUE(scale.z >= 0.9f && scale.z <= 1.1f) << scale.z;
            EXPECT_EQ(live[i]->getComponent<tovrel::Rigidbody>() != nullptr, i == 0) << "block " << i;
        }
        // The spawn of frame 1 lands on the far box: 160 to 260 ahead.
        const Vec3 spawned = live[9]->transform().position();
        // This is the 100 wide box that a resting sphere gets around itself, moved 160 ahead
        // because the sphere is flying.
        EXPECT_GE(spawned.x - s.spherePosition().x, 160.0f);
        EXPECT_LE(spawned.x - s.spherePosition().x, 260.0f);
    }
}

TEST(ZGSwarmTest, BlocksExactlyAtTheRemovalBoundsStayAndBeyondThemGo) {
    SwarmScene s;
    s.frame();
    s.holdSphere();
    s.frame();
    const Vec3 c = s.spherePosition();
    const std::vector<Object*> live = s.live();
    ASSERT_GE(live.size(), 6u);
    struct Case {
        Vec3 offset;
        bool stays;
    };
    const Case cases[] = {{{-30, 0, 0}, true},     {{-30.5f, 0, 0}, false}, {{0, 300, 0}, true},
                          {{0, -300, 0}, true},    {{0, 300.5f, 0}, false}, {{0, -300.5f, 0}, false}};
    std::vector<Handle<Object>> placed;
    for (size_t i = 0; i < std::size(cases); ++i) {
        live[i]->transform().setPosition(c + cases[i].offset);
        placed.emplace_back(live[i]);
    }
    s.frame();
    s.frame();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const bool listed = std::any_of(s.swarm->liveObstacles().begin(), s.swarm->liveObstacles().end(),
                                        [&](const Handle<Object>& o) { return o == placed[i]; });
        EXPECT_EQ(listed, cases[i].stays) << "case " << i;
        EXPECT_EQ(freeplay_test::inPlay(placed[i]), cases[i].stays) << "case " << i;
    }
}

TEST(ZGSwarmTest, SphereAtRestGetsBlocksInTheBoxAroundItself) {
    SwarmScene s;
    s.frame();
    s.holdSphere();
    s.frame();
    const Vec3 c = s.spherePosition();
    const size_t before = s.swarm->liveObstacles().size();
    s.frames(60 * 3);  // about nine spawns
    const std::vector<Object*> live = s.live();
    ASSERT_GT(live.size(), before);
    // New blocks are appended, so those from index before onwards were spawned at rest. This
    // counts on no older block being removed meanwhile, which would move the indices down.
    for (size_t i = before; i < live.size(); ++i) {
        const Vec3 p = live[i]->transform().position() - c;
        EXPECT_GE(p.x, 0.0f);
        EXPECT_LE(p.x, 100.0f);
        EXPECT_LE(std::abs(p.y), 100.0f);
    }
}

TEST(ZGSwarmTest, ListIsCappedOldestFirstAndTheSpawnStopsWithTheRun) {
    SwarmScene s;
    s.frame();
    s.holdSphere();
    s.frame();
    std::vector<Handle<Object>> all;
    for (const auto& o : s.swarm->liveObstacles()) all.push_back(o);
    s.swarm->instantiateObstacles(250);
    for (const auto& o : s.swarm->liveObstacles()) all.push_back(o);
    EXPECT_EQ(s.swarm->liveObstacles().size(), ZGSwarm::MAX_OBSTACLES);
    s.frame();
    // The oldest went: exactly those listed before the newest 200.
    const auto& live = s.swarm->liveObstacles();
    EXPECT_TRUE(std::equal(live.begin(), live.end(), all.end() - static_cast<long>(live.size())));
    // Counted as copies: a copy given back is taken again, so two handles may name one.
    std::set<const Object*> inPlay;
    for (const auto& o : all)
        if (freeplay_test::inPlay(o)) inPlay.insert(o.get());
    EXPECT_EQ(inPlay.size(), live.size());

    // The run ends on a red touch; behind the summary nothing new is spawned.
    s.sphere->touchedRed(nullptr);
    ASSERT_TRUE(s.ended());
    s.frame();
    const size_t after = live.size();
    EXPECT_FALSE(s.swarm->isInvoking());
    s.frames(60 * 30);  // 1.5 s of game time at the slowed time scale
    EXPECT_LE(s.swarm->liveObstacles().size(), after);
}

TEST(ZGSwarmTest, PlacementLogIsBoundedWhateverTheRunsLength) {
    SwarmScene s;
    // Capture starts before the first frame so that the start-up field's placements count too.
    tovrel::log::startCapture();
    s.frame();
    s.swarm->instantiateObstacles(100);
    const auto lines = tovrel::log::stopCapture();
    const auto placements = std::count_if(lines.begin(), lines.end(),
                                          [](const std::string& l) { return l.find("velocityz is: ") != std::string::npos; });
    // Without this, a reworded message would match nothing and the upper bound would pass for no
    // reason.
    EXPECT_GT(placements, 0);
    // Some 110 blocks are placed by now; one line for each would go far over this limit.
    EXPECT_LE(placements, 9);
}
