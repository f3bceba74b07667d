// The menu's picture holds: its title and buttons look the same after two seconds, forty seconds
// and ten minutes of the background track, in a real window. The minutes in between run without
// drawing, on the game's own clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "WindowedWithoutInput.h"
#include "app/Scenes.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Window.h"
#include "engine/scene/Engine.h"
#include "engine/services/Log.h"
#include "engine/store/PreferenceStore.h"
#include "engine/ui/UiRect.h"
#include "game/persistence/Saver.h"
#include "tools/levelcheck/LevelSession.h"

using namespace tovrel;

namespace {

struct Region {
    int x0, y0, x1, y1;  // pixels, origin bottom left, end exclusive
};

struct Picture {
    std::vector<uint8_t> px;  // rows from the top
    int w = 0, h = 0;
    const uint8_t* at(int x, int y) const { return &px[(static_cast<size_t>(h - 1 - y) * w + x) * 4]; }
};

// Share of the regions' pixels whose colour moved by more than a tenth in any channel.
double changed(const Picture& a, const Picture& b, const std::vector<Region>& regions) {
    long total = 0, moved = 0;
    for (const Region& r : regions)
        for (int y = r.y0; y < r.y1; ++y)
            for (int x = r.x0; x < r.x1; ++x) {
                const uint8_t* p = a.at(x, y);
                const uint8_t* q = b.at(x, y);
                int most = 0;
                for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(int(p[c]) - int(q[c])));
                ++total;
                moved += most > 25 ? 1 : 0;
            }
    return total ? static_cast<double>(moved) / static_cast<double>(total) : 0.0;
}

}  // namespace

TEST(MenuPicture, TitleAndButtonsHoldFromTwoSecondsToTenMinutes) {
    log::setStderr(false);
    Window window;
    std::string error;
    if (!window.create(1280, 720, false, error)) GTEST_SKIP() << "no display: " << error;
    PreferenceStore::ScopedGlobal store;
    Saver::saveFirstTime(false);
    Engine engine;
    if (!test::installWindowedWithoutInput(engine, window, error, "menu-picture")) GTEST_SKIP() << error;
    levelcheck::registerEverythingOnce();
    registerGameScenes(engine);
    ASSERT_TRUE(engine.loadSceneNow("GoodMenu"));
    auto* renderer = engine.system<RenderSystem>();
    ASSERT_NE(renderer, nullptr);

    constexpr float kStep = 1.0f / 30.0f;
    double clock = 0;
    auto runTo = [&](double seconds) {
        renderer->setBuildsFrames(false);
        while (clock + kStep < seconds) {
            engine.frame(kStep);
            clock += kStep;
        }
        renderer->setBuildsFrames(true);
        // A few drawn frames, so the glow and the overlay settle on the picture.
        for (int i = 0; i < 3; ++i) {
            engine.frame(kStep);
            clock += kStep;
        }
        Picture p;
        p.px = renderer->readPixels(p.w, p.h);
        return p;
    };
    const Picture at2 = runTo(2);
    ASSERT_GT(at2.w, 0);

    std::vector<Region> regions;
    for (const char* path : {"MenuCanvas/Title", "MenuCanvas/Tagline", "MenuCanvas/NormalButtons/ContinueButton",
                             "MenuCanvas/NormalButtons/LevelsButton", "MenuCanvas/NormalButtons/FreePlayButton",
                             "MenuCanvas/NormalButtons/SettingsButton"}) {
        Object* o = engine.findPath(path);
        ASSERT_NE(o, nullptr) << path;
        const Rect2 r = o->getComponent<UiRect>()->worldRect();
        regions.push_back({std::clamp(static_cast<int>(r.min.x), 0, at2.w), std::clamp(static_cast<int>(r.min.y), 0, at2.h),
                           std::clamp(static_cast<int>(r.max.x), 0, at2.w), std::clamp(static_cast<int>(r.max.y), 0, at2.h)});
    }
    const Picture at40 = runTo(40);
    const Picture at600 = runTo(600);
    EXPECT_LT(changed(at2, at40, regions), 0.02);
    EXPECT_LT(changed(at2, at600, regions), 0.02);
    EXPECT_LT(changed(at40, at600, regions), 0.02);
}
