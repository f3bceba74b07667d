// The menu's endless background track in the shipped menu scene stays the same however long the
// menu is open: the same number of tiles, positions near the origin, the sphere on the track and
// in view. (The hour-long run is bench/menu_soak.)
#include <gtest/gtest.h>

#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "game/menu/MenuScript.h"
#include "tests/game/menu/MenuScene.h"

using menu_test::MenuScene;

namespace {
size_t countObjects(const tovrel::Object& o) {
    size_t n = 1;
    for (auto& c : o.children()) n += countObjects(*c);
    return n;
}
// Every object of the scene but the tiles, whose number moves by one as a tile comes or goes.
size_t objectsBesideTiles(MenuScene& m, const MenuScript& menu) {
    size_t n = 0;
    for (auto& r : m.engine->scene().roots()) n += countObjects(*r);
    for (const auto& t : menu.liveTiles())
        if (t) n -= countObjects(*t);
    return n;
}
}  // namespace

TEST(MenuBackground, TheTrackRisesAheadGoesBehindAndStaysNearTheOrigin) {
    MenuScene m(1280, 720);
    m.open();
    auto& menu = *m.at("MenuScript").getComponent<MenuScript>();
    tovrel::Object& sphere = m.at("Sphere");
    auto* camera = m.engine->findWithTag("MainCamera")->getComponent<tovrel::Camera>();
    ASSERT_NE(camera, nullptr);
    // Half a minute in, the track reaches from 50 m behind the sphere to 20 m ahead.
    m.frames(1800);
    const size_t objectsAtStart = objectsBesideTiles(m, menu);
    float travelled = 0;
    tovrel::Vec3 last = sphere.transform().position() - m.engine->worldShiftTotal();
    // Three minutes, looked at every five seconds.
    for (int check = 0; check < 36; ++check) {
        m.frames(300);
        const tovrel::Vec3 p = sphere.transform().position();
        SCOPED_TRACE(::testing::Message() << "check " << check << " sphere " << p.x << " " << p.y);
        EXPECT_LE(std::abs(p.x), 256.0f);
        EXPECT_LE(std::abs(p.y), 256.0f);
        travelled += glm::length((p - m.engine->worldShiftTotal()) - last);
        last = p - m.engine->worldShiftTotal();
        // Tiles: a bounded number, the oldest behind the sphere, the newest ahead, and every one
        // but the newest at rest, each a tile's length further than the one before.
        const auto& tiles = menu.liveTiles();
        EXPECT_GE(tiles.size(), 5u);
        EXPECT_LE(tiles.size(), 20u);
        EXPECT_LT(tiles.front()->transform().position().x, p.x);
        EXPECT_GT(tiles.back()->transform().position().x, p.x + menu.maxDistanceToVoid * 0.5f);
        for (size_t i = 1; i + 1 < tiles.size(); ++i) {
            const tovrel::Vec3 d = tiles[i]->transform().position() - tiles[i - 1]->transform().position();
            EXPECT_NEAR(d.x, tiles[i]->transform().localScale.x, 0.2f);
            EXPECT_GT(d.y, -1.2f);
            EXPECT_LT(d.y, 0.3f);
        }
        // On the track: just above the tile under it.
        const tovrel::Object* under = nullptr;
        for (const auto& t : tiles)
            if (std::abs(t->transform().position().x - p.x) <= t->transform().localScale.x * 0.5f) under = t.get();
        ASSERT_NE(under, nullptr);
        EXPECT_GT(p.y - under->transform().position().y, 0.0f);
        EXPECT_LT(p.y - under->transform().position().y, 4.0f);
        // In view.
        const tovrel::Vec3 s = camera->worldToScreenPoint(p);
        EXPECT_GT(s.x, 0.0f);
        EXPECT_LT(s.x, 1280.0f);
        EXPECT_GT(s.y, 0.0f);
        EXPECT_LT(s.y, 720.0f);
        EXPECT_GT(s.z, 0.0f);
    }
    EXPECT_EQ(objectsBesideTiles(m, menu), objectsAtStart);
    // It did roll far enough to be moved back at least once.
    EXPECT_GT(travelled, 256.0f);
    EXPECT_NE(m.engine->worldShiftTotal().x, 0.0f);
}

// Whatever the first tiles draw, the sphere rolls away. From rest it reached the first seams so
// slowly that a next tile stepping up there held it for good: these seeds did, about one menu
// visit in eleven.
TEST(MenuBackground, TheSphereRollsAwayWhateverTheFirstTilesDraw) {
    for (uint64_t seed : {2, 27, 32, 34, 37, 45}) {
        MenuScene m(1280, 720, seed);
        m.open();
        tovrel::Object& sphere = m.at("Sphere");
        const float startX = sphere.transform().position().x;
        m.frames(1200);
        const float x = sphere.transform().position().x - m.engine->worldShiftTotal().x;
        EXPECT_GT(x - startX, 30.0f) << "seed " << seed;
    }
}
