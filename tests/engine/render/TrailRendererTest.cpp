/*
 * Checks how a trail lays, keeps and drops its points, and the ribbon built from them. Three tests
 * feed a lone TrailRenderer positions and rising times through sample, which needs no engine. The
 * other two attach it to an object and run engine frames, so game time and the object's movement
 * drive it. The last of them reads the ribbon's vertices from the frame a NullRenderer builds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/render/Camera.h"
#include "engine/render/NullRenderer.h"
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
    // 0.6 from the last point, so a third is laid; at 1.05 the first has passed its lifetime of 1
    // and goes, leaving two.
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
    // An age of 5 against a lifetime of 2 would be 2.5; the fraction stops at 1.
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
    // 0.3 s have passed at the end of this loop, still short of the 0.5 s lifetime, so the ten
    // points remain.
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
    // Walks the points front to back: times must rise strictly, none may be older than the
    // lifetime, and size, back and indexing must agree with the walk. The exact match with now
    // holds because the last sample of each run moved 0.1, past the minimum, and so laid a point.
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
    // 400 samples at 1/240 s last about 1.67 s, longer than the lifetime, so the points with the
    // older spacing are gone by the end.
    for (int f = 0; f < 400; ++f) t.sample({x += 0.1f, 0, 0}, now += 1.0f / 240);  // 240 live
    expectOrdered("after growing while wrapped");
    const Vec3 before = t.points().front().position;
    t.onWorldShift({-100, 0, 0});
    EXPECT_EQ(t.points().front().position, before + Vec3(-100, 0, 0));
    // The test's own position shifts along with the stored points, so the path goes on without a
    // jump.
    x -= 100;
    for (int f = 0; f < 2000; ++f) t.sample({x += 0.1f, 0, 0}, now += 1.0f / 60);
    expectOrdered("back at 60 points");
    EXPECT_NEAR(static_cast<double>(t.points().size()), 60.0, 1.0);
}

// The ribbon as the camera sees it, along paths that turn sharply: a point on the rim of a
// rolling sphere (it stops and turns back at every touch of the ground), a hairpin tighter than
// the ribbon is wide, and a path that reverses on itself. No segment may twist into a bow tie
// or fold over the segment before it.
TEST(TrailRibbon, SharpTurnsNeitherTwistNorFoldTheRibbon) {
    struct Case {
        const char* name;
        float width;
        std::function<Vec3(float)> path;  // position at 0 <= s <= 1
    };
    const float pi = 3.14159265f;
    const Case cases[] = {
        {"rim of a rolling sphere", 0.09f,
         [&](float s) {
             // Three turns of a rolling circle; at each full turn x and y both come to rest and
             // the path has a sharp point.
             const float a = s * 6 * pi, r = 0.3f;
             return Vec3(r * (a - std::sin(a)) - 2.5f, r * (1 - std::cos(a)), 0);
         }},
        {"hairpin", 0.3f,
         [&](float s) {
             // In from x = -2 to the origin, round a half circle of radius 0.05 and out again at y
             // = 0.1: a turn 0.1 across for a ribbon 0.3 wide.
             if (s < 0.4f) return Vec3(-2 + 5 * s, 0, 0);
             if (s < 0.6f) {
                 const float a = (s - 0.4f) / 0.2f * pi;
                 return Vec3(0.05f * std::sin(a), 0.05f - 0.05f * std::cos(a), 0);
             }
             return Vec3(-5 * (s - 0.6f), 0.1f, 0);
         }},
        {"straight back", 0.2f, [](float s) { return Vec3(s < 0.5f ? 4 * s - 1 : 3 - 4 * s, 0.3f * s, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine engine;
        auto& renderer = engine.addSystem(std::make_unique<NullRenderer>());
        renderer.enableStatistics();  // builds the frame it does not draw
        engine.aliasSystem<RenderSystem>(renderer);
        engine.resetScene("Trails");
        Object& cam = engine.createObject("Main Camera");
        cam.tag = "MainCamera";
        cam.transform().localPosition = {0, 0.5f, -6};
        cam.transform().lookAt({0, 0.3f, 0});
        cam.addComponent<Camera>();
        Object& o = engine.createObject("Trail");
        auto& t = o.addComponent<TrailRenderer>();
        // Longer than the 301 frames take, about 5 s, so no point expires and the whole path stays
        // in the ribbon.
        t.time = 100;
        t.startWidth = t.endWidth = c.width;
        t.minVertexDistance = 0.01f;
        const int steps = 300;
        for (int i = 0; i <= steps; ++i) {
            o.transform().localPosition = c.path(static_cast<float>(i) / steps);
            engine.frame(1.0f / 60);
        }
        const FrameData& f = renderer.lastFrame();
        // Guards the counts below, which would also be zero for a missing ribbon.
        ASSERT_GT(f.trailSegments, 50);
        const Mat4 vp = f.projection * f.view;
        auto screen = [&](const Vec3& w) {
            const Vec4 h = vp * Vec4(w, 1);
            return Vec2(h.x / h.w, h.y / h.w);
        };
        auto cross = [](Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; };
        // True when the open segments ab and cd cross.
        auto crosses = [&](Vec2 a, Vec2 b, Vec2 c2, Vec2 d) {
            // Each pair tells on which side of one segment the ends of the other lie; a crossing
            // needs opposite signs in both pairs. A value within eps counts as touching, not
            // crossing.
            const float d1 = cross(b - a, c2 - a), d2 = cross(b - a, d - a);
            const float d3 = cross(d - c2, a - c2), d4 = cross(d - c2, b - c2);
            const float eps = 1e-9f;
            return ((d1 > eps && d2 < -eps) || (d1 < -eps && d2 > eps)) &&
                   ((d3 > eps && d4 < -eps) || (d3 < -eps && d4 > eps));
        };
        const auto& v = f.effectVertices;
        int twisted = 0, foldedBack = 0;
        // Two vertices per trail point, one on each edge, so four in a row span one segment and a
        // step of two moves on to the next.
        for (size_t i = 0; i + 3 < v.size(); i += 2) {
            const Vec2 lo0 = screen(v[i].position), hi0 = screen(v[i + 1].position);
            const Vec2 lo1 = screen(v[i + 2].position), hi1 = screen(v[i + 3].position);
            if (crosses(lo0, lo1, hi0, hi1)) ++twisted;
            // The step of the centre line between the two points. An edge whose own step runs
            // against it has folded back: centre (0.02, 0, 0) with edge (-0.01, 0, 0) gives
            // -0.0002, below the tolerance.
            const Vec3 step = (v[i + 2].position + v[i + 3].position - v[i].position - v[i + 1].position) * 0.5f;
            if (glm::dot(v[i + 2].position - v[i].position, step) < -1e-6f ||
                glm::dot(v[i + 3].position - v[i + 1].position, step) < -1e-6f)
                ++foldedBack;
        }
        EXPECT_EQ(twisted, 0);
        EXPECT_EQ(foldedBack, 0);
    }
}

}  // namespace
