// The rules every endless mode shares: a run ends once, and the world moves back near the origin.
#include "game/freeplay/FreePlayRun.h"

#include <gtest/gtest.h>

#include <limits>

#include "../core/SphereScene.h"
#include "game/freeplay/OriginKeeper.h"
#include "game/persistence/Saver.h"

using tovrel::Vec3;

namespace {

sphere_test::SceneOptions freePlay(const char* scene) {
    sphere_test::SceneOptions o;
    o.sceneName = scene;
    return o;
}

}  // namespace

// The loss condition stays true on every frame behind the summary, so the first report has to win.
// The repeats carry distances from 12 up to 41, which means a run that kept the latest or the
// largest value would fail the score checks below.
TEST(FreePlayRunTest, ALossThatKeepsHoldingEndsTheRunOnceWithTheFirstScore) {
    sphere_test::SphereScene s(freePlay("Bars"));
    s.start();
    // The score is saved under this level number, and the best-time check at the end reads it back
    // with the same -2.
    sphereControl::currentLevel = -2;
    FreePlayRun run;
    run.bind(s.sphereObject);
    EXPECT_FALSE(run.ended());
    EXPECT_TRUE(run.endLevelWithDistance(false, 12.0f));
    // Every later frame behind the summary would report again, with a distance that grew.
    for (int i = 0; i < 30; ++i) {
        s.frame();
        EXPECT_FALSE(run.endLevelWithDistance(false, 12.0f + float(i)));
        EXPECT_FALSE(run.endLevel(false));
    }
    EXPECT_TRUE(run.ended());
    EXPECT_EQ(s.summary->summaryCalls, 1);
    EXPECT_FLOAT_EQ(s.summary->lastCall.score, 12.0f);
    EXPECT_FLOAT_EQ(Saver::getBestTimeForLevel(-2), 12.0f);
}

TEST(FreePlayRunTest, AnEndTheSphereReportedItselfCountsAndWithoutASphereNothingEnds) {
    sphere_test::SphereScene s(freePlay("ZGTunnel"));
    s.start();
    sphereControl::currentLevel = -4;
    FreePlayRun run;
    run.bind(s.sphereObject);
    // The sphere reports this end without going through `run`, so `ended()` has to notice it
    // through the bound sphere, and the later `endLevel` must not open a second summary.
    s.sphere->touchedRed(nullptr);
    EXPECT_TRUE(run.ended());
    EXPECT_FALSE(run.endLevel(false));
    EXPECT_EQ(s.summary->summaryCalls, 1);

    // With no sphere bound, a refused end leaves `ended()` false, so false from `endLevel` doesn't
    // by itself mean that the run is over.
    FreePlayRun unbound;
    unbound.bind(nullptr);
    EXPECT_FALSE(unbound.endLevel(false));
    EXPECT_FALSE(unbound.ended());
}

TEST(OriginKeeperTest, OffsetsAreWholeStepsBackTowardsTheOrigin) {
    struct Case {
        Vec3 position;
        bool alongY;
        Vec3 offset;
    };
    // Steps are cut towards zero: 5000 / 1024 is 4.88, so four steps give -4096, and -1500 moves
    // by one step, where rounding down would give two. Z stays put, Y moves only with `alongY`,
    // and an infinite position yields no offset.
    const Case cases[] = {
        {{1023.9f, 5, 0}, true, {0, 0, 0}},
        {{1024, 5, 0}, true, {-1024, 0, 0}},
        {{5000, -2100, 3}, true, {-4096, 2048, 0}},
        {{-1500, 3000, 0}, false, {1024, 0, 0}},
        {{std::numeric_limits<float>::infinity(), 0, 0}, true, {0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OriginKeeper::offsetFor(c.position, 1024, c.alongY), c.offset) << c.position.x << " " << c.position.y;
    EXPECT_EQ(OriginKeeper::offsetFor({5000, 0, 0}, 0, true), Vec3(0));
}

TEST(OriginKeeperTest, MovesTheSphereTrailsAndCameraBackWithoutAJump) {
    sphere_test::SphereScene s(freePlay("Bars"));
    // Four units short of the step at 12 units a second, the sphere crosses 1024 after about a
    // third of a second. Its start maps to -4 after the shift, hence the lower bound on `p.x`.
    s.opts.spherePosition = {1020, 10, 0};
    s.start();
    auto& keeper = s.cameraObject->addComponent<OriginKeeper>();
    keeper.target = s.sphereObject;
    s.body().setVelocity({12, 0, 0});
    s.cameraObject->transform().setPosition({1015, 12, -10});
    s.frames(30);
    ASSERT_EQ(keeper.shifts(), 1);
    EXPECT_EQ(s.engine->worldShiftTotal(), Vec3(-1024, 0, 0));
    const Vec3 p = s.sphereObject->transform().position();
    EXPECT_LT(p.x, 10.0f);
    EXPECT_GT(p.x, -4.0f);
    EXPECT_NEAR(s.cameraObject->transform().position().x, 1015.0f - 1024.0f, 1e-3f);
    // The comet tail stays behind the sphere instead of stretching back to where it was.
    for (const auto& point : s.trail(3).points()) EXPECT_LT(std::abs(point.position.x - p.x), 8.0f);
}
