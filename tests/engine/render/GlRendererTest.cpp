/*
 * Draws small scenes through the real renderer in a window and judges the pixels read back. The
 * fixture gives each of its tests a window, an engine and a renderer; a test fills the scene, runs
 * at least one engine frame, and only then calls `readPixels`, which yields four bytes a pixel
 * with the top row first. Checks compare regions by mean colour, or two pictures byte for byte.
 * The last test works outside the fixture: it builds one renderer after another in a single window
 * while it changes the program cache on disk between them.
 */
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "RenderScene.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/Png.h"
#include "engine/render/TrailRenderer.h"
#include "engine/render/Window.h"

using namespace tovrel;

namespace {

struct Rgb {
    float r, g, b;
    // Luma with the Rec. 709 weights, which sum to 1, so white gives 1. Pure blue gives only
    // 0.0722, so a blue glow reaches a high luma only when red and green are bright too.
    float luma() const { return 0.2126f * r + 0.7152f * g + 0.0722f * b; }
};

// Mean colour (0..1) of a pixel rectangle given from the top left.
Rgb mean(const std::vector<uint8_t>& px, int w, int x0, int y0, int x1, int y1) {
    double r = 0, g = 0, b = 0;
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            // The cast comes before the multiplication so that the offset is computed as `size_t`.
            // With w = 960, pixel (2, 1) starts at byte (960 + 2) * 4 = 3848; the fourth byte,
            // alpha, is left out of the mean.
            const uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
            r += p[0];
            g += p[1];
            b += p[2];
            ++n;
        }
    // The rectangle must hold at least one pixel. An empty one divides 0 by 0, and the resulting
    // NaN fails the comparisons made on it.
    return {static_cast<float>(r / n / 255), static_cast<float>(g / n / 255), static_cast<float>(b / n / 255)};
}

class GlRendererTest : public ::testing::Test {
protected:
    // A skip returns from here at once and gtest then leaves out the test body, so no test runs
    // with `renderer` still null.
    void SetUp() override {
        std::string error;
        if (!window.create(960, 540, false, error)) GTEST_SKIP() << "no display: " << error;
        auto r = std::make_unique<GlRenderer>(&window);
        if (!r->init(error)) GTEST_SKIP() << "no OpenGL 3.3: " << error;
        RecordProperty("gl", window.glVersion());
        // The engine takes over the renderer; this plain pointer stays usable because both live as
        // long as the fixture.
        renderer = &engine.addSystem(std::move(r));
        engine.aliasSystem<RenderSystem>(*renderer);
        engine.resetScene("RenderTest");
    }

    // Declared before `engine` on purpose: members are destroyed in reverse order, so the engine
    // and its renderer go while the window they were given still exists.
    Window window;
    Engine engine;
    GlRenderer* renderer = nullptr;
};

TEST_F(GlRendererTest, GlowingSphereAndLitBoxesLandWhereTheCameraSeesThem) {
    auto scene = rendertest::buildRenderScene(engine);
    // Roll the sphere in from the left so its trails have length.
    for (int i = 0; i < 40; ++i) {
        // Runs from -2.0 to -0.05 in steps of 0.05, one step a frame, so the ball ends almost at
        // the centre.
        scene.sphere->transform().localPosition.x = -2.0f + 0.05f * static_cast<float>(i);
        engine.frame(1.0f / 60);
    }
    int w = 0, h = 0;
    auto px = renderer->readPixels(w, h);
    ASSERT_EQ(w, 960);
    ASSERT_EQ(h, 540);
    // Setting this variable to a path keeps the picture for a look by eye; the test result doesn't
    // depend on it beyond that.
    if (const char* out = std::getenv("TOVREL_RENDER_PNG")) savePng(out, w, h, px);

    auto* cam = Camera::main();
    ASSERT_NE(cam, nullptr);
    // Mean colour of a square of 2 * half pixels a side around a world point. Screen y counts
    // upwards and picture rows downwards, hence the flip: s.y = 0 lands on row 539 of 540. The
    // square is clamped to the picture so that `mean` never reads outside it.
    auto at = [&](const Vec3& world, int half) {
        const Vec3 s = cam->worldToScreenPoint(world);
        const int x = static_cast<int>(s.x), y = h - 1 - static_cast<int>(s.y);
        return mean(px, w, std::max(x - half, 0), std::max(y - half, 0), std::min(x + half, w), std::min(y + half, h));
    };
    const Vec3 spherePos = scene.sphere->transform().position();
    const Rgb glow = at(spherePos, 6);
    // Just outside the ball, above the tiles, against the same spot far from any light.
    const Rgb beside = at(spherePos + Vec3(0.45f, 0.55f, 0), 3);
    const Rgb farAway = at(spherePos + Vec3(-6.0f, 0.55f, 0), 3);
    const Rgb background = mean(px, w, 0, 0, 40, 40);
    const Rgb box = at(Vec3(2.0f, 0.0f, -1.0f), 3);  // the front face of a tile near the light
    const Rgb red = at(scene.redBox->transform().position(), 4);

    EXPECT_GT(glow.luma(), 0.75f) << "the emissive sphere glows";
    EXPECT_GT(glow.b, glow.r) << "blue emission reads blue";
    EXPECT_GT(beside.luma(), farAway.luma() + 0.1f) << "the glow spills around the sphere (bloom)";
    EXPECT_LT(background.luma(), 0.12f) << "the background stays dark";
    EXPECT_GT(box.luma(), background.luma() + 0.05f) << "a lit box stands out from the background";
    // A ratio instead of a fixed level, so the check is about hue and holds however strongly the
    // box is lit.
    EXPECT_GT(red.r, red.g * 2) << "the red box is red";
    // Tiles and the red box share one instanced draw, the ball another; ribbons, billboards, and
    // the passes of the background, the glow and the composite.
    EXPECT_EQ(renderer->stats().drawCalls, 4 + RenderSystem::kFullscreenDraws);
}

// Bent copies of one column drawn together read their own vertices: the picture is the one they
// make drawn one by one.
TEST_F(GlRendererTest, CopiesOfOneShapeDrawnTogetherLookAsDrawnApart) {
    rendertest::buildRenderScene(engine, 12, false);
    std::vector<Mesh*> stalks;
    std::vector<Object*> objects;
    for (int i = 0; i < 6; ++i) {
        Object& o = engine.createObject("Stalk" + std::to_string(i));
        objects.push_back(&o);
        o.transform().localPosition = {static_cast<float>(i) - 2.0f, 0.8f, 0};
        o.transform().localScale = {0.3f, 0.6f, 0.3f};
        auto& r = o.addComponent<MeshRenderer>();
        r.mesh = Meshes::get("column");
        r.sharedMaterial = std::make_shared<Material>("stalk", Color(0.4f, 0.8f, 0.3f, 1));
        Mesh& own = r.ownMesh();
        std::vector<Vec3> v = own.vertices();
        // Each stalk gets its own bend, growing with the square of the height: stalk 0 leans by
        // -0.3 * y * y, stalk 2 stays straight, stalk 5 leans by 0.45 * y * y. Were one stalk
        // drawn with another's vertices, the pictures would differ.
        for (Vec3& p : v) p.x += 0.15f * static_cast<float>(i - 2) * p.y * p.y;
        own.updateVertices(v);
        // Must follow the vertex update, since the normals depend on the bent positions.
        own.recalculateNormals();
        stalks.push_back(&own);
    }
    engine.frame(1.0f / 60);
    // Taken before the next frame, which replaces the statistics.
    const int together = renderer->stats().drawCalls;
    int w = 0, h = 0;
    const auto joined = renderer->readPixels(w, h);
    // The indices keep their values, so the geometry is unchanged; setting them is what ends the
    // sharing. A copy is passed so that the mesh isn't handed its own storage.
    for (Mesh* m : stalks) m->setIndices(std::vector<uint32_t>(m->indices()));  // six shapes of their own
    engine.frame(1.0f / 60);
    const auto apart = renderer->readPixels(w, h);
    // The one draw for six stalks becomes six draws, which is five more.
    EXPECT_EQ(renderer->stats().drawCalls, together + 5);
    ASSERT_EQ(joined.size(), apart.size());
    size_t differing = 0;
    for (size_t i = 0; i < joined.size(); ++i) differing += joined[i] != apart[i];
    EXPECT_EQ(differing, 0u);
    // And the stalks are really there: without them, much of the picture differs.
    for (Object* o : objects) o->setActive(false);
    engine.frame(1.0f / 60);
    const auto empty = renderer->readPixels(w, h);
    size_t changed = 0;
    // Looks at the green byte alone, so a changed pixel counts once.
    for (size_t i = 0; i < joined.size(); i += 4) changed += joined[i + 1] != empty[i + 1];
    EXPECT_GT(changed, 2000u);
}

TEST_F(GlRendererTest, OverlayQuadsDrawOnTopInSubmissionOrder) {
    rendertest::buildRenderScene(engine, 12, false);
    // Two rows of two RGBA texels: red and green, then blue and white.
    const uint8_t texel[4 * 4] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    const TextureId tex = renderer->createTexture(2, 2, texel);
    ASSERT_NE(tex, 0u);
    renderer->submitOverlay({{10, 10}, {110, 110}, Color(1, 1, 0, 1)});
    // Overlaps the first quad from 60 to 110 on both axes, so (30, 30) shows the first quad alone
    // and (90, 90) shows both.
    renderer->submitOverlay({{60, 60}, {160, 160}, Color(0, 1, 1, 0.5f)});
    renderer->submitOverlay({{300, 300}, {400, 400}, Color::white(), tex});
    engine.frame(1.0f / 60);
    int w = 0, h = 0;
    auto px = renderer->readPixels(w, h);
    // Reads one pixel, with y counted upwards as the overlay counts it. For yUp = 30 and h = 540
    // that is row 509.
    auto pixel = [&](int x, int yUp) { return mean(px, w, x, h - 1 - yUp, x + 1, h - yUp); };
    const Rgb yellow = pixel(30, 30);
    EXPECT_GT(yellow.r, 0.95f);
    EXPECT_GT(yellow.g, 0.95f);
    EXPECT_LT(yellow.b, 0.05f);
    const Rgb mixed = pixel(90, 90);  // half cyan over yellow
    // Half cyan over yellow gives red 0.5, green 1 and blue 0.5. In the reverse order the opaque
    // yellow would hide the cyan and leave red 1 and blue 0.
    EXPECT_NEAR(mixed.r, 0.5f, 0.05f);
    EXPECT_GT(mixed.g, 0.95f);
    EXPECT_NEAR(mixed.b, 0.5f, 0.05f);
    // The texture's first row is its top: red top-left, blue bottom-left.
    EXPECT_GT(pixel(310, 390).r, 0.9f);
    EXPECT_GT(pixel(310, 310).b, 0.9f);
    EXPECT_EQ(renderer->pendingOverlayQuads(), 0u) << "the list clears after the frame";
    renderer->destroyTexture(tex);
}

TEST_F(GlRendererTest, ScreenshotRoundTripsThroughPng) {
    rendertest::buildRenderScene(engine, 6, false);
    engine.frame(1.0f / 60);
    int w = 0, h = 0;
    auto px = renderer->readPixels(w, h);
    // The process id keeps test runs going on at the same time out of each other's file.
    const auto path = std::filesystem::temp_directory_path() / ("tovrel_render_shot_" + std::to_string(::getpid()) + ".png");
    std::filesystem::remove(path);
    ASSERT_TRUE(savePng(path, w, h, px));
    // A PNG's signature and header take a few dozen bytes, so this size means image data was
    // written.
    EXPECT_GT(std::filesystem::file_size(path), 1000u);
    std::filesystem::remove(path);
}

// A glowing ribbon only ever adds light: thin ribbons whose edges fall between the samples of a
// pixel must not leave darker specks or fringes on what lies behind them.
TEST_F(GlRendererTest, AGlowingRibbonNeverDarkensWhatIsBehindIt) {
    Object& cam = engine.createObject("Main Camera");
    cam.tag = "MainCamera";
    cam.transform().localPosition = {0, 0, -6};
    cam.transform().lookAt({0, 0, 0});
    // A mid grey leaves room both ways: a channel can get darker or lighter and be noticed.
    cam.addComponent<Camera>().backgroundColor = {0.35f, 0.35f, 0.4f, 1};
    std::vector<TrailRenderer*> trails;
    for (int k = 0; k < 6; ++k) {
        Object& o = engine.createObject("Trail" + std::to_string(k));
        auto& t = o.addComponent<TrailRenderer>();
        t.time = 100;
        // Widths run from 0.004 to 0.034, so the ribbons fall differently on the pixel grid.
        t.startWidth = t.endWidth = 0.004f + 0.006f * static_cast<float>(k);
        t.startColor = t.endColor = {0.0f, 0.43f, 1.0f, 0.6f};
        t.minVertexDistance = 0.01f;
        trails.push_back(&t);
    }
    for (int i = 0; i <= 120; ++i) {
        const float s = static_cast<float>(i) / 120;
        for (size_t k = 0; k < trails.size(); ++k) {
            const Vec3 p(-3 + 6 * s, -1.5f + 0.5f * static_cast<float>(k) + 0.25f * std::sin(s * 40), 0);
            trails[k]->object().transform().localPosition = p;
            // Feeds the points straight to the ribbon, 121 of them along a wave, instead of
            // running a frame for each.
            trails[k]->sample(p, 0);
        }
    }
    engine.frame(1.0f / 60);
    int w = 0, h = 0;
    const auto with = renderer->readPixels(w, h);
    for (TrailRenderer* t : trails) t->object().setActive(false);
    // Stops scaled time so that hiding the ribbons is the change between the two pictures.
    engine.time().timeScale = 0;
    engine.frame(1.0f / 60);
    const auto without = renderer->readPixels(w, h);
    ASSERT_EQ(with.size(), without.size());
    int darker = 0, lighter = 0;
    for (size_t i = 0; i < with.size(); i += 4)
        for (size_t c = 0; c < 3; ++c) {
            // The bytes are widened to int, so the sums can't wrap at 255. Two levels of darkening
            // pass as rounding; the counts are of channels, not pixels.
            if (with[i + c] + 2 < without[i + c]) ++darker;
            if (with[i + c] > without[i + c] + 8) ++lighter;
        }
    EXPECT_GT(lighter, 1000) << "the ribbons show";
    EXPECT_EQ(darker, 0);
}

}  // namespace

namespace {

// One picture from a renderer made afresh in `window`, its programs found or built as a start
// finds or builds them.
std::vector<uint8_t> pictureOfANewRenderer(Window& window, bool& made) {
    // Local, so this renderer is gone on return and the next call has to get its programs anew,
    // while the window lives on.
    Engine engine;
    std::string error;
    auto r = std::make_unique<GlRenderer>(&window);
    made = r->init(error);
    if (!made) return {};
    GlRenderer* renderer = &engine.addSystem(std::move(r));
    engine.aliasSystem<RenderSystem>(*renderer);
    engine.resetScene("RenderTest");
    rendertest::buildRenderScene(engine);
    // A fixed number of equal steps, so each call ends at the same moment of the scene and the
    // bytes can be compared.
    for (int i = 0; i < 5; ++i) engine.frame(1.0f / 60);
    int w = 0, h = 0;
    return renderer->readPixels(w, h);
}

}  // namespace

// A second start takes its compiled programs from the user's cache folder; kept programs the
// driver rejects (here: not programs at all) are compiled again and replaced. The picture is the
// same to the byte every time.
TEST(GlProgramCache, KeptProgramsDrawThePictureCompiledOnesDraw) {
    Window window;
    std::string error;
    if (!window.create(320, 180, false, error)) GTEST_SKIP() << "no display: " << error;
    const std::filesystem::path cache =
        std::filesystem::temp_directory_path() / ("tovrel-program-cache-" + std::to_string(::getpid()));
    std::filesystem::remove_all(cache);
    const char* before = std::getenv("XDG_CACHE_HOME");
    // Copied because the `setenv` below may invalidate the pointer. From there on `before` only
    // tells whether the variable was set.
    const std::string saved = before ? before : "";
    ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    const std::filesystem::path kept = cache / "tovrel" / "programs";
    auto keptFiles = [&] {
        std::vector<std::filesystem::path> files;
        std::error_code ec;
        // With an error code a missing folder gives an empty list instead of an exception.
        for (const auto& e : std::filesystem::directory_iterator(kept, ec)) files.push_back(e.path());
        return files;
    };

    bool made = false;
    const auto compiled = pictureOfANewRenderer(window, made);
    if (!made) GTEST_SKIP() << "no OpenGL 3.3";
    const auto files = keptFiles();
    if (files.empty()) GTEST_SKIP() << "the driver offers no program binary format: every start compiles";
    EXPECT_EQ(files.size(), 7u) << "one file a program";

    std::vector<std::filesystem::file_time_type> written;
    for (const auto& f : files) written.push_back(std::filesystem::last_write_time(f));
    EXPECT_EQ(pictureOfANewRenderer(window, made), compiled) << "programs taken from the cache";
    for (size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(std::filesystem::last_write_time(files[i]), written[i]) << files[i] << ": taken, not built again";
    // Each temporary stream closes at the end of its statement, so the 13 bytes are on disk before
    // the next renderer looks.
    for (const auto& f : files) std::ofstream(f, std::ios::binary | std::ios::trunc) << "not a program";
    EXPECT_EQ(pictureOfANewRenderer(window, made), compiled) << "rejected binaries compiled again";
    // Those 13 bytes fall well short of 64, so a larger file must have been written since.
    for (const auto& f : keptFiles()) EXPECT_GT(std::filesystem::file_size(f), 64u) << f << " was replaced";

    // Tells an unset variable from an empty one, so that unset goes back to unset.
    if (before) {
        ::setenv("XDG_CACHE_HOME", saved.c_str(), 1);
    } else {
        ::unsetenv("XDG_CACHE_HOME");
    }
    std::filesystem::remove_all(cache);
}
