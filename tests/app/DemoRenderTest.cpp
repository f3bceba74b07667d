#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "WindowedWithoutInput.h"
#include "app/Scenes.h"
#include "engine/backends/Backends.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Window.h"
#include "engine/scene/Engine.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"
#include "game/Register.h"

using namespace tovrel;

namespace {

struct Image {
    std::vector<uint8_t> px;  // rows from the top
    int w = 0, h = 0;
    // Pixel at x, y with the origin at the bottom left, like screen positions.
    Color at(int x, int y) const {
        x = std::clamp(x, 0, w - 1);
        y = std::clamp(h - 1 - y, 0, h - 1);
        const uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
        return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1};
    }
    static float luminance(const Color& c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }
};

}  // namespace

// The demo scene in a real window: the sphere glows where the camera sees it, a box is lit, the
// chronometer's text is drawn inside its rectangle.
TEST(DemoRender, SphereGlowBoxAndHudTextAreWhereTheyShouldBe) {
    Window window;
    std::string error;
    if (!window.create(1280, 720, false, error)) GTEST_SKIP() << "no display: " << error;
    Engine engine;
    if (!test::installWindowedWithoutInput(engine, window, error, "demo"))
        GTEST_SKIP() << "no OpenGL 3.3: " << error;
    ::registerAllComponents();
    registerGameScenes(engine);
    ASSERT_TRUE(engine.loadSceneNow("Demo"));
    for (int i = 0; i < 20; ++i) engine.frame(1.0f / 60.0f);

    Image img;
    img.px = engine.system<RenderSystem>()->readPixels(img.w, img.h);
    ASSERT_GT(img.w, 0);
    Camera* cam = Camera::main(engine);
    ASSERT_NE(cam, nullptr);

    Color background = img.at(img.w - 20, img.h / 2 + img.h / 3);
    EXPECT_LT(Image::luminance(background), 0.15f);

    Object* sphere = engine.findRoot("Sphere");
    ASSERT_NE(sphere, nullptr);
    Vec3 s = cam->worldToScreenPoint(sphere->transform().position());
    Color core = img.at(static_cast<int>(s.x), static_cast<int>(s.y));
    EXPECT_GT(Image::luminance(core), 0.7f) << "sphere core at " << s.x << "," << s.y;
    EXPECT_GE(core.b, core.r);  // the base glow is blue
    // The halo: just outside the ball's silhouette it is still clearly brighter than the background.
    float radius = 0.5f * sphere->transform().lossyScale().x;
    Vec3 edge = cam->worldToScreenPoint(sphere->transform().position() + Vec3(0, radius * 1.35f, 0));
    EXPECT_GT(Image::luminance(img.at(static_cast<int>(edge.x), static_cast<int>(edge.y))),
              Image::luminance(background) + 0.08f);

    Object* box = engine.findPath("Level/Box5");
    ASSERT_NE(box, nullptr);
    Vec3 b = cam->worldToScreenPoint(box->transform().position());
    EXPECT_GT(Image::luminance(img.at(static_cast<int>(b.x), static_cast<int>(b.y))),
              Image::luminance(background) + 0.03f)
        << "box at " << b.x << "," << b.y;

    Object* chrono = engine.findPath("HUD/Chronometer");
    ASSERT_NE(chrono, nullptr);
    Rect2 r = chrono->getComponent<UiRect>()->worldRect();
    int bright = 0;
    for (int y = static_cast<int>(r.min.y); y < static_cast<int>(r.max.y); ++y)
        for (int x = static_cast<int>(r.min.x); x < static_cast<int>(r.max.x); ++x) {
            Color c = img.at(x, y);
            bright += c.r > 0.85f && c.g > 0.85f && c.b > 0.85f;
        }
    EXPECT_GT(bright, 50) << "chronometer text inside " << r.min.x << "," << r.min.y << " - " << r.max.x << ","
                          << r.max.y;
}
