// The zones every size-tap reader shares: the HUD's top fifth, the halves, the hint prompt.
#include <gtest/gtest.h>

#include "game/core/TapZones.h"

TEST(TapZones, EdgesFallWhereTheIntegerDivisionsPutThem) {
    struct Case {
        int w, h;
        float x, y;
        bool hud, shrinks, hint;
    };
    // 1001 x 701: the HUD starts at 701 - 140 = 561, the halves meet at 500, the prompt spans
    // x in (333, 668) below y 140.
    const Case cases[] = {
        {1280, 720, 10, 575.9f, false, true, false},     {1280, 720, 10, 576, true, true, false},
        {1280, 720, 639.9f, 300, false, true, false},    {1280, 720, 640, 300, false, false, false},
        {1001, 701, 499.9f, 560.9f, false, true, false}, {1001, 701, 500, 561, true, false, false},
        {1001, 701, 333, 100, false, true, false},       {1001, 701, 333.1f, 139.9f, false, true, true},
        {1001, 701, 667.9f, 100, false, false, true},    {1001, 701, 668, 100, false, false, false},
        {1001, 701, 400, 140, false, true, false},
    };
    for (const Case& c : cases) {
        const TapZones z{c.w, c.h};
        const tovrel::Vec2 tap{c.x, c.y};
        EXPECT_EQ(z.inHud(tap), c.hud) << c.w << "x" << c.h << " at " << c.x << "," << c.y;
        EXPECT_EQ(z.shrinks(tap), c.shrinks) << c.w << "x" << c.h << " at " << c.x << "," << c.y;
        EXPECT_EQ(z.onHintPrompt(tap), c.hint) << c.w << "x" << c.h << " at " << c.x << "," << c.y;
    }
}
