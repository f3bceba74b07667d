// The Bars track: generation, rise and sink, the score and the loss test.
#include "game/freeplay/Bars.h"

#include <gtest/gtest.h>

#include "FreePlayScene.h"
#include "ShippedScene.h"
#include "engine/math/Random.h"
#include "game/flow/GameUI.h"
#include "game/freeplay/OriginKeeper.h"
#include "game/persistence/Saver.h"
#include "tests/game/freeplay/InPlay.h"

using tovrel::Vec3;

namespace {

constexpr float kLength = 10;

struct BarsScene {
    explicit BarsScene(float heightRange = 0, bool physics = false) : s(freeplay_test::options("Bars", physics)) {
        s.extra = [this, heightRange, physics](tovrel::Engine& e) {
            tovrel::Object& first = freeplay_test::tileObject(e, "Tile", {0, 0, 0}, {kLength, 1, 4}, "BarsMat");
            if (physics) {
                first.addComponent<tovrel::BoxCollider>();
                first.addComponent<tovrel::Rigidbody>().isKinematic = true;
                first.transform().localRotation = tovrel::quatFromEuler({0, 0, -12});
            }
            tovrel::Object& o = e.createObject("FreePlay");
            bars = &o.addComponent<Bars>();
            bars->tile = &first;
            bars->sphere = s.sphereObject;
            bars->chronometerText = s.chronometer ? &s.chronometer->object() : nullptr;
            bars->heightRange = heightRange;
        };
        tovrel::Random::seed(3);
    }
    void moveSphere(Vec3 p) { s.sphereObject->transform().setPosition(p); }
    std::string shown() const { return s.chronometer->text; }

    sphere_test::SphereScene s;
    Bars* bars = nullptr;
};

}  // namespace

TEST(BarsTest, StartsWithTheSceneTileShowsZeroAndNeverLowersTheScore) {
    BarsScene b;
    b.s.load();
    ASSERT_NE(b.bars, nullptr);
    b.s.engine->frame(0);  // set-up only: no time passes, the sphere has not moved
    EXPECT_EQ(sphereControl::currentLevel, -2);
    EXPECT_TRUE(GameUI::overrideChronometer);
    EXPECT_EQ(b.shown(), "0.0");
    b.moveSphere({12.34f, 2, 0});
    b.s.frame();
    EXPECT_EQ(b.shown(), "12.3");
    b.moveSphere({4, 2, 0});
    b.s.frame();
    EXPECT_FLOAT_EQ(b.bars->distance, 12.34f);
    EXPECT_EQ(b.shown(), "12.3");
}

TEST(BarsTest, SinkDepthThresholdsAndTheDistanceGate) {
    struct Case {
        float v, distance, depth;
    };
    const Case cases[] = {
        {50, 16, 5},   {49.99f, 16, 13}, {28, 16, 13},  {27.99f, 16, 15},
        {80, 15, 15},  {28, 15.01f, 13}, {-40, 100, 15},
    };
    for (const Case& c : cases) EXPECT_EQ(Bars::sinkDepth(c.v, c.distance), c.depth) << c.v << " " << c.distance;
}

TEST(BarsTest, NewTilesRiseIntoPlaceAheadAndOnlyTheNewestKeepsRising) {
    BarsScene b;
    b.s.load();
    b.s.frames(2);
    // The sphere at the first tile's centre is within the look-ahead of two more tiles: they come
    // in two frames, the first of them stays where its rise had reached, and the second, copied
    // from it, comes to rest level with it.
    const auto& tiles = b.bars->liveTiles;
    ASSERT_EQ(tiles.size(), 3u);
    EXPECT_NEAR(tiles[1]->transform().position().x, kLength, 1e-4f);
    EXPECT_NEAR(tiles[2]->transform().position().x, 2 * kLength, 1e-4f);
    b.s.frames(40);
    EXPECT_GT(tiles[1]->transform().position().y, -15.0f);
    EXPECT_LT(tiles[1]->transform().position().y, -14.0f);
    EXPECT_NEAR(tiles[2]->transform().position().y, tiles[1]->transform().position().y, 1e-3f);
    EXPECT_GT(tiles[2]->transform().position().y, -14.6f);
    EXPECT_EQ(tiles[2]->name, "tile");
}

TEST(BarsTest, OneTileSinksAtATimeAndTheLossTestEndsTheRunOnce) {
    freeplay_test::EventsFile events;
    BarsScene b;
    b.s.load();
    b.s.frame();
    // Past the first tile: it sinks.
    b.moveSphere({kLength + 1, 2, 0});
    b.s.frame();
    tovrel::Handle<tovrel::Object> first = b.bars->tileToRemove;
    ASSERT_TRUE(first);
    EXPECT_EQ(first->name, "Tile");
    const float y0 = first->transform().position().y;
    b.s.frames(10);
    EXPECT_LT(first->transform().position().y, y0);
    // Past the second: the first is destroyed, the second sinks.
    b.moveSphere({2 * kLength + 1, 2, 0});
    b.s.frames(2);
    EXPECT_FALSE(freeplay_test::inPlay(first));
    ASSERT_TRUE(b.bars->tileToRemove);
    // Below and behind the oldest tile: the run ends, and stays ended with the first score.
    const Vec3 oldest = b.bars->liveTiles.front()->transform().position();
    b.moveSphere({oldest.x - 0.5f, oldest.y - 0.5f, 0});
    b.s.frame();
    ASSERT_EQ(b.s.summary->summaryCalls, 1);
    const float score = b.s.summary->lastCall.score;
    EXPECT_FLOAT_EQ(score, b.bars->distance);
    for (int i = 0; i < 60; ++i) b.s.frame();
    EXPECT_EQ(b.s.summary->summaryCalls, 1);
    EXPECT_FLOAT_EQ(Saver::getBestTimeForLevel(-2), score);
    int ends = 0;
    for (const auto& l : events.lines()) ends += l.find("level_end") != std::string::npos;
    EXPECT_EQ(ends, 1);
}

TEST(BarsTest, BelowButAheadOfTheOldestTileIsStillInPlay) {
    BarsScene b;
    b.s.load();
    b.s.frame();
    const Vec3 oldest = b.bars->liveTiles.front()->transform().position();
    b.moveSphere({oldest.x + 0.5f, oldest.y - 3, 0});
    b.s.frames(5);
    EXPECT_EQ(b.s.summary->summaryCalls, 0);
}

// The same rolling run with the world moved back every 16 m and without: the sphere's path, its
// score and its contacts agree within float tolerance.
TEST(BarsTest, AWorldShiftChangesNeitherThePathNorTheScore) {
    struct Run {
        std::vector<Vec3> path;
        float distance = 0;
        int shifts = 0;
    };
    auto play = [](float step) {
        Run run;
        BarsScene b(1.0f, true);
        b.s.opts.spherePosition = {-3, 2.2f, 0};
        b.s.opts.sphereGravity = true;
        b.s.load();
        auto& keeper = b.bars->object().addComponent<OriginKeeper>();
        keeper.target = b.s.sphereObject;
        keeper.step = step;
        for (int f = 0; f < 420; ++f) {
            b.s.frame();
            run.path.push_back(b.s.sphereObject->transform().position() - b.s.engine->worldShiftTotal());
        }
        run.distance = b.bars->distance;
        run.shifts = keeper.shifts();
        return run;
    };
    const Run plain = play(1e6f);
    const Run shifted = play(16);
    EXPECT_EQ(plain.shifts, 0);
    EXPECT_GE(shifted.shifts, 2);
    EXPECT_GT(plain.distance, 20.0f);  // it rolled over bars, not only in place
    EXPECT_NEAR(shifted.distance, plain.distance, 1e-3f);
    for (size_t f = 0; f < plain.path.size(); ++f)
        ASSERT_NEAR(glm::length(shifted.path[f] - plain.path[f]), 0.0f, 1e-3f) << "frame " << f;
}

// A sphere that stops getting anywhere ends its run with its distance, once; time paused or a
// crawl that still makes 0.1 m every 3 s does not count as a stall.
TEST(BarsTest, AStallOfThreeSecondsEndsTheRunOnceWithItsDistance) {
    BarsScene b;
    b.s.load();
    b.s.frame();
    b.moveSphere({4, 2, 0});
    b.s.frame();
    // Crawling: 0.1 m every 2.9 s keeps the run alive.
    for (int step = 1; step <= 4; ++step) {
        b.s.frames(174);
        b.moveSphere({4 + 0.1f * static_cast<float>(step) + 0.001f, 2, 0});
    }
    EXPECT_EQ(b.s.summary->summaryCalls, 0);
    // Paused: no game time passes, and input is off.
    sphereControl::ignoreInput = true;
    b.s.frames(400);
    EXPECT_EQ(b.s.summary->summaryCalls, 0);
    sphereControl::ignoreInput = false;
    // Held still: 3 s after the last 0.1 m the run ends, with the distance as its score.
    b.s.frames(170);
    EXPECT_EQ(b.s.summary->summaryCalls, 0);
    b.s.frames(20);
    ASSERT_EQ(b.s.summary->summaryCalls, 1);
    EXPECT_FALSE(b.s.summary->lastCall.completed);
    EXPECT_FALSE(b.s.summary->lastCall.scoreIsTime);
    EXPECT_NEAR(b.s.summary->lastCall.score, 4.401f, 1e-4f);
    b.s.frames(600);
    EXPECT_EQ(b.s.summary->summaryCalls, 1);
}

// The shipped track, untouched: the sphere stalls against a bar and the run ends and stores its
// distance as the mode's best.
TEST(BarsTest, AnUntouchedRunOfTheShippedTrackEndsAndStoresItsBest) {
    freeplay_test::ShippedScene s("Bars");
    ASSERT_TRUE(s.loaded);
    int frames = 0;
    while (!s.ended() && frames < 600 * 60) {
        s.frame();
        ++frames;
    }
    ASSERT_TRUE(s.ended()) << "after " << frames << " frames";
    EXPECT_LT(frames, 120 * 60);
    EXPECT_FALSE(s.summary->lastCall.scoreIsTime);
    EXPECT_GT(s.summary->lastCall.score, 0);
    ASSERT_TRUE(Saver::hasBestTimeForLevel(-2));
    EXPECT_FLOAT_EQ(Saver::getBestTimeForLevel(-2), s.summary->lastCall.score);
}
