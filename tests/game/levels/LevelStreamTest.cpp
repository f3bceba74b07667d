// The draws that shape a level come from a stream that starts again at every level start: music,
// menus and earlier levels never move a level's world, and a retry meets the same one.
#include <gtest/gtest.h>

#include <vector>

#include "engine/math/Random.h"
#include "game/menu/GameStart.h"
#include "tests/game/freeplay/ShippedScene.h"

using namespace tovrel;

namespace {

// Where the shower's balls stand and how big they are, 8 s into the level.
std::vector<Vec4> showerAfterEightSeconds(freeplay_test::ShippedScene& s) {
    s.frames(8 * 60);
    std::vector<Vec4> out;
    for (const auto& root : s.engine->scene().roots())
        if (root->name == "RedSphere" && root->activeSelf()) {
            const Vec3 p = root->transform().position();
            out.emplace_back(p.x, p.z, root->transform().localScale.x, 0);
        }
    return out;
}

// The same draws; the balls' fall may differ in the last bit between two physics worlds.
void expectSameShower(const std::vector<Vec4>& a, const std::vector<Vec4>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_LT(glm::length(a[i] - b[i]), 1e-3f) << i;
}

}  // namespace

TEST(LevelStream, MusicAndEarlierDrawsDoNotMoveTheShowerAndARetryMeetsTheSameOne) {
    std::vector<Vec4> first;
    {
        freeplay_test::ShippedScene s("ZGLevel29", 3);
        ASSERT_TRUE(s.loaded);
        first = showerAfterEightSeconds(s);
        ASSERT_GE(first.size(), 4u);
    }
    freeplay_test::ShippedScene s("ZGLevel29", 3);
    ASSERT_TRUE(s.loaded);
    // The game starts the level's music, which draws a song; the menu and earlier levels drew too.
    startMusicForFirstScene(*s.engine, "ZGLevel29");
    for (int i = 0; i < 9; ++i) Random::of(RandomPurpose::Music).rangeInt(0, 1);
    s.frames(30);
    // Retry: the scene again, after a stretch of the shower drew from the level's stream.
    ASSERT_TRUE(s.engine->loadSceneNow("ZGLevel29"));
    expectSameShower(showerAfterEightSeconds(s), first);

    freeplay_test::ShippedScene other("ZGLevel29", 4);
    EXPECT_NE(showerAfterEightSeconds(other), first);
}

// Each retry of an endless mode is a new world; the first attempt of a run is the same world for a seed.
TEST(LevelStream, AFreePlayRetryDrawsANewWorld) {
    auto firstTileHeights = [](freeplay_test::ShippedScene& s) {
        s.frames(120);
        std::vector<float> ys;
        for (const auto& root : s.engine->scene().roots())
            if (root->name == "tile") ys.push_back(root->transform().position().y);
        return ys;
    };
    std::vector<float> first;
    {
        freeplay_test::ShippedScene s("Bars", 2);
        first = firstTileHeights(s);
        ASSERT_FALSE(first.empty());
        ASSERT_TRUE(s.engine->loadSceneNow("Bars"));
        EXPECT_NE(firstTileHeights(s), first);
    }
    freeplay_test::ShippedScene again("Bars", 2);
    EXPECT_EQ(firstTileHeights(again), first);
}
