// The HUD and the summary lay out for the window's real size, whatever size it starts at or
// changes to, and a narrow window sees as far across the level as a wide one.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/Scenes.h"
#include "TempDir.h"
#include "engine/backends/Backends.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Window.h"
#include "engine/scene/Engine.h"
#include "engine/services/Log.h"
#include "engine/ui/UiRect.h"
#include "game/core/sphereControl.h"
#include "tools/levelcheck/LevelSession.h"

using namespace tovrel;

namespace {

// Every element's rectangle inside the screen.
void expectInside(Object& o, Vec2 screen, const std::string& path) {
    if (!o.activeInHierarchy()) return;
    if (auto* r = o.getComponent<UiRect>()) {
        const Rect2 w = r->worldRect();
        EXPECT_GE(w.min.x, -0.5f) << path << " in " << screen.x << "x" << screen.y;
        EXPECT_GE(w.min.y, -0.5f) << path;
        EXPECT_LE(w.max.x, screen.x + 0.5f) << path;
        EXPECT_LE(w.max.y, screen.y + 0.5f) << path;
    }
    for (const auto& c : o.children()) expectInside(*c, screen, path + "/" + c->name);
}

TEST(WindowLayout, HudAndSummaryFitAn800x600WindowAndFollowAResize) {
    log::setStderr(false);
    Window window;
    std::string error;
    if (!window.create(800, 600, false, error)) GTEST_SKIP() << "no display: " << error;
    SDL_SetWindowPosition(window.sdlWindow(), 0, 0);
    Engine engine;
    // A scripted timeline for a 1280x720 screen, played in this window.
    TestTempDir temp("layout");
    const auto timeline = temp / "timeline.json";
    { std::ofstream(timeline) << R"({"version": 1, "screen": [1280, 720], "events": []})"; }
    const bool installed = installWindowedBackends(engine, window, error, timeline.string());
    if (!installed) GTEST_SKIP() << "no OpenGL 3.3: " << error;
    levelcheck::registerEverythingOnce();
    registerGameScenes(engine);
    ASSERT_TRUE(engine.loadSceneNow("Level1"));
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            followWindowSize(engine, window);
            engine.frame(1.0f / 60.0f);
        }
    };
    frames(3);
    int w = 0, h = 0;
    window.drawableSize(w, h);
    ASSERT_EQ(engine.system<Input>()->screenWidth(), w);
    ASSERT_EQ(engine.system<RenderSystem>()->viewportWidth(), w);
    expectInside(*engine.findRoot("HUD"), Vec2(w, h), "HUD");

    // The summary, after a resize that no window manager stands between.
    SDL_SetWindowSize(window.sdlWindow(), 1024, 768);
    engine.findWithTag("Player")->getComponent<sphereControl>()->endLevel(false);
    frames(5);
    window.drawableSize(w, h);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(engine.system<Input>()->screenWidth(), w);
    EXPECT_EQ(engine.system<RenderSystem>()->viewportHeight(), h);
    expectInside(*engine.findRoot("Summary"), Vec2(w, h), "Summary");
}

// F11 on a display without a window manager (the virtual one here): the window really becomes the
// display's size, the picture follows its drawable, and F11 again brings the window back.
TEST(WindowLayout, FullscreenFollowsTheDrawableWithoutAWindowManager) {
    log::setStderr(false);
    Window window;
    std::string error;
    if (!window.create(800, 600, false, error)) GTEST_SKIP() << "no display: " << error;
    if (window.windowManagerRunning()) GTEST_SKIP() << "a window manager runs on this display";
    Engine engine;
    if (!installWindowedBackends(engine, window, error, "")) GTEST_SKIP() << "no OpenGL 3.3: " << error;
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            SDL_PumpEvents();
            followWindowSize(engine, window);
            engine.frame(1.0f / 60.0f);
        }
    };
    SDL_Rect display{};
    ASSERT_EQ(SDL_GetDisplayBounds(0, &display), 0);
    window.toggleFullscreen();
    frames(10);
    EXPECT_TRUE(window.isFullscreen());
    int w = 0, h = 0;
    window.drawableSize(w, h);
    EXPECT_EQ(w, display.w);
    EXPECT_EQ(h, display.h);
    EXPECT_EQ(engine.system<RenderSystem>()->viewportWidth(), w);
    EXPECT_EQ(engine.system<RenderSystem>()->viewportHeight(), h);
    int sw = 0, sh = 0;
    if (window.serverSize(sw, sh)) {
        EXPECT_EQ(sw, w) << "the window the server shows is the one drawn into";
        EXPECT_EQ(sh, h);
    }
    window.toggleFullscreen();
    frames(10);
    EXPECT_FALSE(window.isFullscreen());
    window.drawableSize(w, h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    EXPECT_EQ(engine.system<RenderSystem>()->viewportWidth(), 800);
    if (window.serverSize(sw, sh)) {
        EXPECT_EQ(sw, 800);
        EXPECT_EQ(sh, 600);
    }
}

// At 4:3 the camera sees at least as far to either side as at 16:9.
TEST(WindowLayout, AFourByThreeViewKeepsTheWidthOfSixteenByNine) {
    Camera camera;
    const Mat4 wide = camera.projectionMatrix(16.0f / 9.0f);
    const Mat4 narrow = camera.projectionMatrix(4.0f / 3.0f);
    // x scale of the projection: smaller means a wider horizontal field.
    EXPECT_NEAR(narrow[0][0], wide[0][0], 1e-5f);
    // and the wide screen keeps its vertical field.
    EXPECT_NEAR(wide[1][1], 1.0f / std::tan(glm::radians(camera.fieldOfView) * 0.5f), 1e-5f);
    EXPECT_LT(narrow[1][1], wide[1][1]);
}

}  // namespace
