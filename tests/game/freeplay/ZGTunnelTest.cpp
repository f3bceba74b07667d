// The zero-gravity tunnel: launch, red pairs 33 m apart, heights within the range, removal.
#include "game/freeplay/ZGTunnel.h"

#include <gtest/gtest.h>

#include "FreePlayScene.h"
#include "ShippedScene.h"
#include "engine/math/Random.h"
#include "tests/game/freeplay/InPlay.h"

using tovrel::Vec3;

namespace {

// Length of a tile along x, and so also the distance from one pair to the next.
constexpr float kLength = 12;

struct TunnelScene {
    TunnelScene() : s(freeplay_test::options("ZGTunnel", true)) {
        s.opts.spherePosition = {-19, 4, 0};  // one pair ahead, not two at once
        s.extra = [this](tovrel::Engine& e) {
            // The starting centres, -12 and 21, set the gap of 33 that each later pair has to
            // keep.
            tovrel::Object& bottom = freeplay_test::tileObject(e, "TileBottom", {0, -12, 0}, {kLength, 10, 4}, "TunnelMat");
            tovrel::Object& up = freeplay_test::tileObject(e, "TileUp", {0, 21, 0}, {kLength, 10, 4}, "TunnelMat");
            tovrel::Object& o = e.createObject("FreePlay");
            tunnel = &o.addComponent<ZGTunnel>();
            tunnel->tileBottom = &bottom;
            tunnel->tileUp = &up;
            tunnel->sphere = s.sphereObject;
            // Named differently from the starting tiles' TunnelMat, so a test can tell generated
            // tiles from the first two.
            tunnel->redMat = std::make_shared<tovrel::Material>("redMat");
        };
        // Heights are random; a fixed seed set before loading gives the same tunnel on each run.
        tovrel::Random::seed(11);
    }
    static const std::string& materialOf(const tovrel::Object& o) {
        return o.getComponent<tovrel::MeshRenderer>()->sharedMaterial->name;
    }
    sphere_test::SphereScene s;
    ZGTunnel* tunnel = nullptr;
};

}  // namespace

TEST(ZGTunnelTest, LaunchesTheSphereAndBuildsRedPairs33ApartWithinTheHeightRange) {
    TunnelScene t;
    t.s.load();
    t.s.frame();
    EXPECT_EQ(sphereControl::currentLevel, -4);
    EXPECT_NEAR(t.s.body().velocity().x, 8.0f, 1e-3f);
    // Drive the generation along by placing the sphere, each pair given time to settle.
    t.s.frames(40);
    float previous = t.tunnel->newTileBottom->transform().position().y;
    EXPECT_LE(std::abs(previous + 12), 4.5f + 1e-3f);
    for (int pair = 2; pair <= 40; ++pair) {
        // Mid-way between floor and ceiling, so the sphere stays in the tunnel.
        t.s.sphereObject->transform().setPosition({(pair - 1) * kLength - 19.0f, previous + 16.5f, 0});
        t.s.body().setVelocity({0, 0, 0});
        t.s.frames(40);
        ASSERT_TRUE(t.tunnel->newTileBottom && t.tunnel->newTileUp);
        const Vec3 floor = t.tunnel->newTileBottom->transform().position();
        const Vec3 ceiling = t.tunnel->newTileUp->transform().position();
        EXPECT_NEAR(floor.x, pair * kLength, 1e-3f);
        EXPECT_NEAR(ceiling.y - floor.y, 33.0f, 1e-3f);
        EXPECT_LE(std::abs(floor.y - previous), 4.5f + 1e-3f);
        previous = floor.y;
        EXPECT_EQ(TunnelScene::materialOf(*t.tunnel->newTileBottom), "redMat");
        EXPECT_EQ(TunnelScene::materialOf(*t.tunnel->newTileUp), "redMat");
        EXPECT_EQ(t.tunnel->newTileBottom->name, "tileBottom");
    }
    // Old pairs went two at a time; what is left is whole pairs.
    EXPECT_EQ(t.tunnel->liveTiles.size() % 2, 0u);
    EXPECT_LE(t.tunnel->liveTiles.size(), 10u);
}

TEST(ZGTunnelTest, TheStartingTilesKeepTheirMaterialAndGoTogether) {
    TunnelScene t;
    t.s.load();
    t.s.frame();
    tovrel::Handle<tovrel::Object> bottom = t.tunnel->liveTiles[0];
    tovrel::Handle<tovrel::Object> up = t.tunnel->liveTiles[1];
    EXPECT_EQ(TunnelScene::materialOf(*bottom), "TunnelMat");
    EXPECT_EQ(TunnelScene::materialOf(*up), "TunnelMat");
    t.s.sphereObject->transform().setPosition({kLength + 15 - 0.1f, 4, 0});
    t.s.body().setVelocity({0, 0, 0});
    t.s.frame();
    EXPECT_TRUE(freeplay_test::inPlay(bottom) && freeplay_test::inPlay(up));
    t.s.sphereObject->transform().setPosition({kLength + 15 + 0.1f, 4, 0});
    t.s.frame();
    EXPECT_FALSE(freeplay_test::inPlay(bottom));
    EXPECT_FALSE(freeplay_test::inPlay(up));
}

// Leaving the tunnel loses: more than 5 m past the outer face of the ceiling or the floor of the
// pair the sphere passes, or more than a pair's length and 5 m behind the oldest pair's rear end.
TEST(ZGTunnelTest, LeavingTheTunnelEndsTheRunOnce) {
    // The first pair: floor at y -12 and ceiling at 21, each 10 thick, from x -6 to 6.
    struct Case {
        Vec3 at;
        bool ends;
    };
    const Case cases[] = {
        {{0, 31.1f, 0}, true},  {{0, 30.9f, 0}, false}, {{0, -22.1f, 0}, true},
        {{0, -21.9f, 0}, false}, {{-23.1f, 4, 0}, true}, {{-22.9f, 4, 0}, false},
    };
    for (const Case& c : cases) {
        TunnelScene t;
        t.s.load();
        t.s.frame();
        t.s.sphereObject->transform().setPosition(c.at);
        t.s.body().setVelocity({0, 0, 0});
        t.s.frame();
        EXPECT_EQ(t.s.summary->summaryCalls, c.ends ? 1 : 0) << c.at.x << " " << c.at.y;
        t.s.frames(30);
        EXPECT_EQ(t.s.summary->summaryCalls, c.ends ? 1 : 0) << c.at.x << " " << c.at.y;
        if (c.ends) {
            EXPECT_TRUE(t.s.summary->lastCall.scoreIsTime);
        }
    }
}

// The shipped tunnel: its first pair comes alone and settles 33 m apart; one grow lifts the
// sphere out through the gap above, which ends the run instead of scoring for ever.
TEST(ZGTunnelTest, TheShippedStartBuildsOnePairAtATimeAndOneGrowEndsTheRun) {
    {
        freeplay_test::ShippedScene s("ZGTunnel");
        ASSERT_TRUE(s.loaded);
        auto* tunnel = s.component<ZGTunnel>("FreePlay");
        ASSERT_TRUE(tunnel);
        s.frames(2);
        EXPECT_EQ(tunnel->liveTiles.size(), 4u);
        s.frames(36);
        EXPECT_EQ(tunnel->liveTiles.size(), 4u);
        const Vec3 floor = tunnel->newTileBottom->transform().position();
        const Vec3 ceiling = tunnel->newTileUp->transform().position();
        EXPECT_NEAR(ceiling.y - floor.y, 33.0f, 1e-3f);
        EXPECT_LE(std::abs(floor.y + 12), 4.5f + 1e-3f);
    }
    freeplay_test::ShippedScene s("ZGTunnel");
    s.input->addEvents({freeplay_test::tapAt(30, true)});
    int frames = 0;
    while (!s.ended() && frames < 600 * 60) {
        s.frame();
        ++frames;
    }
    ASSERT_TRUE(s.ended());
    EXPECT_LT(frames, 60 * 60);
}
