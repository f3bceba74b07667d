#include <gtest/gtest.h>

#include "engine/render/TrailRenderer.h"
#include "engine/scene/Engine.h"

using namespace tovrel;

namespace {

TEST(TrailRenderer, LaysPointsOnlyAfterTheMinimumDistanceAndDropsThemAfterTheirTime) {
    TrailRenderer t;
    t.time = 1;
    t.minVertexDistance = 0.5f;
    t.sample({0, 0, 0}, 0);
    t.sample({0.2f, 0, 0}, 0.1f);
    ASSERT_EQ(t.points().size(), 1u) << "0.2 m is below the minimum distance";
    EXPECT_EQ(t.headPosition(), Vec3(0.2f, 0, 0)) << "the ribbon still reaches the object";
    t.sample({0.6f, 0, 0}, 0.2f);
    ASSERT_EQ(t.points().size(), 2u);
    t.sample({1.2f, 0, 0}, 1.05f);
    ASSERT_EQ(t.points().size(), 2u) << "the first point (laid at 0) has lived its second";
    EXPECT_EQ(t.points().front().position, Vec3(0.6f, 0, 0));
    t.clear();
    EXPECT_TRUE(t.points().empty());
    EXPECT_FALSE(t.hasHead());
}

TEST(TrailRenderer, WidthAndColourFadeOverTheLifetime) {
    TrailRenderer t;
    t.time = 2;
    t.startWidth = 0.4f;
    t.endWidth = 0;
    t.startColor = {0, 0.5f, 1, 1};
    t.endColor = {1, 0.5f, 0, 0};
    t.sample({0, 0, 0}, 0);
    const TrailPoint& p = t.points().front();
    EXPECT_FLOAT_EQ(t.ageFraction(p, 0), 0);
    EXPECT_FLOAT_EQ(t.ageFraction(p, 1), 0.5f);
    EXPECT_FLOAT_EQ(t.ageFraction(p, 5), 1);
    EXPECT_FLOAT_EQ(t.widthAt(0.5f), 0.2f);
    const Color half = t.colorAt(0.5f);
    EXPECT_FLOAT_EQ(half.r, 0.5f);
    EXPECT_FLOAT_EQ(half.a, 0.5f);
}

TEST(TrailRenderer, StopsLayingWhileNotEmittingAndFollowsGameTimeInAScene) {
    Engine engine;
    engine.resetScene("Trails");
    Object& o = engine.createObject("Trail0");
    auto& t = o.addComponent<TrailRenderer>();
    t.time = 0.5f;
    t.minVertexDistance = 0.01f;
    for (int i = 0; i < 10; ++i) {
        o.transform().localPosition.x += 0.1f;
        engine.frame(0.02f);
    }
    EXPECT_EQ(t.points().size(), 10u);
    t.emitting = false;
    for (int i = 0; i < 5; ++i) {
        o.transform().localPosition.x += 0.1f;
        engine.frame(0.02f);
    }
    EXPECT_EQ(t.points().size(), 10u) << "no new points, none old enough to drop yet";
    EXPECT_FALSE(t.hasHead());
    engine.time().timeScale = 0;
    for (int i = 0; i < 100; ++i) engine.frame(0.02f);
    EXPECT_EQ(t.points().size(), 10u) << "a paused game keeps its trails";
    engine.time().timeScale = 1;
    for (int i = 0; i < 30; ++i) engine.frame(0.02f);
    EXPECT_TRUE(t.points().empty()) << "faded out after their lifetime";
}

// A trail that lays and drops points for hours goes round and round its storage: the points stay
// oldest first and exact across every wrap, through a slowdown that lengthens the trail (the ring
// grows while wrapped) and a world shift, and the storage stops growing once the trail is at its
// longest.
TEST(TrailRenderer, PointsStayInOrderAcrossTheRingsWrapsAndGrowth) {
    TrailRenderer t;
    t.time = 1;
    t.minVertexDistance = 0.01f;
    float now = 0;
    float x = 0;
    auto expectOrdered = [&](const char* when) {
        const TrailPoints& pts = t.points();
        ASSERT_FALSE(pts.empty()) << when;
        std::size_t n = 0;
        float last = -1;
        for (const TrailPoint& p : pts) {
            EXPECT_GT(p.time, last) << when << " point " << n;
            EXPECT_LE(now - p.time, t.time) << when;
            last = p.time;
            ++n;
        }
        EXPECT_EQ(n, pts.size()) << when;
        EXPECT_EQ(pts.back().time, now) << when;
        EXPECT_EQ(pts.back().position, pts[pts.size() - 1].position) << when;
    };
    for (int f = 0; f < 700; ++f) t.sample({x += 0.1f, 0, 0}, now += 1.0f / 60);  // 60 points live
    expectOrdered("after ten wraps");
    for (int f = 0; f < 400; ++f) t.sample({x += 0.1f, 0, 0}, now += 1.0f / 240);  // 240 live
    expectOrdered("after growing while wrapped");
    const Vec3 before = t.points().front().position;
    t.onWorldShift({-100, 0, 0});
    EXPECT_EQ(t.points().front().position, before + Vec3(-100, 0, 0));
    x -= 100;
    for (int f = 0; f < 2000; ++f) t.sample({x += 0.1f, 0, 0}, now += 1.0f / 60);
    expectOrdered("back at 60 points");
    EXPECT_NEAR(static_cast<double>(t.points().size()), 60.0, 1.0);
}

}  // namespace
