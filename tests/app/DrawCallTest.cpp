#include <GL/glew.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>

#include "WindowedWithoutInput.h"
#include "app/Scenes.h"
#include "engine/backends/Backends.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/NullRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Window.h"
#include "engine/scene/Engine.h"
#include "game/Register.h"
#include "tools/levelcheck/LevelSession.h"
#include "tools/levelcheck/Solution.h"

using namespace tovrel;

namespace {

// Draws the GL library was asked for, counted on the way in rather than by the renderer.
int driverDraws = 0;

template <class F>
F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

PFNGLDRAWELEMENTSINSTANCEDPROC realDrawElementsInstanced = nullptr;
void GLAPIENTRY countedDrawElementsInstanced(GLenum mode, GLsizei count, GLenum type, const void* indices,
                                             GLsizei instances) {
    ++driverDraws;
    realDrawElementsInstanced(mode, count, type, indices, instances);
}

}  // namespace

// The executable's own definitions come before the GL library's, so the renderer's calls pass here.
extern "C" {
void GLAPIENTRY glDrawArrays(GLenum mode, GLint first, GLsizei count) {
    static const auto real = next<void (*)(GLenum, GLint, GLsizei)>("glDrawArrays");
    ++driverDraws;
    real(mode, first, count);
}
void GLAPIENTRY glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    static const auto real = next<void (*)(GLenum, GLsizei, GLenum, const void*)>("glDrawElements");
    ++driverDraws;
    real(mode, count, type, indices);
}
}

// The zero-gravity shower level in a real window, crowded far beyond its own count: 200 obstacles of
// three shapes with tinted material copies and 80 red balls, all in view. The renderer's count must
// be the driver's, agree with what the null backend predicts for the same frame, and stay within 30.
TEST(DrawCalls, TwoHundredObstaclesAndEightyBallsStayWithinThirtyAsTheDriverCountsThem) {
    Window window;
    std::string error;
    if (!window.create(1280, 720, false, error)) GTEST_SKIP() << "no display: " << error;
    Engine engine;
    if (!test::installWindowedWithoutInput(engine, window, error, "drawcalls"))
        GTEST_SKIP() << "no OpenGL 3.3: " << error;
    ::registerAllComponents();
    registerGameScenes(engine);
    ASSERT_TRUE(engine.loadSceneNow("ZGLevel29"));
    engine.frame(1.0f / 60.0f);

    Object* ball = engine.findRoot("RedSphere");
    Object* wall = engine.findPath("Level/ShelterWall");
    Camera* cam = Camera::main(engine);
    ASSERT_TRUE(ball && wall && cam);
    const Vec3 eye = cam->transform().position();
    const Vec3 ahead = cam->transform().forward();
    const Vec3 right = cam->transform().right();
    const Vec3 up = cam->transform().up();
    const char* shapes[] = {"box", "cylinder", "sphere"};
    for (int i = 0; i < 200; ++i) {
        const Vec3 at = eye + ahead * 14.0f + right * (static_cast<float>(i % 20) - 9.5f) * 0.6f +
                        up * (static_cast<float>(i / 20) - 4.5f) * 0.6f;
        Object& o = engine.instantiate(*wall, at, Quat(1, 0, 0, 0));
        o.transform().localScale = Vec3(0.3f);
        auto* r = o.getComponent<MeshRenderer>();
        r->mesh = Meshes::get(shapes[i % 3]);
        r->material().color = Color(0.2f + 0.004f * static_cast<float>(i), 0.3f, 0.4f, 1);
    }
    for (int i = 0; i < 80; ++i) {
        const Vec3 at = eye + ahead * 10.0f + right * (static_cast<float>(i % 10) - 4.5f) * 0.5f +
                        up * (static_cast<float>(i / 10) - 3.5f) * 0.5f;
        engine.instantiate(*ball, at, Quat(1, 0, 0, 0)).setActive(true);
    }

    auto* renderer = engine.system<RenderSystem>();
    realDrawElementsInstanced = __glewDrawElementsInstanced;
    __glewDrawElementsInstanced = countedDrawElementsInstanced;
    for (int f = 0; f < 3; ++f) {
        driverDraws = 0;
        engine.frame(1.0f / 60.0f);
        const RenderStats& s = renderer->stats();
        EXPECT_GE(s.instances, 280) << "everything added is in view and drawn";
        EXPECT_EQ(s.drawCalls, driverDraws) << "frame " << f;
        EXPECT_EQ(RenderSystem::drawCallsFor(renderer->lastFrame()), driverDraws) << "frame " << f;
        EXPECT_LE(driverDraws, 30) << "frame " << f;
    }
    __glewDrawElementsInstanced = realDrawElementsInstanced;
}

// Every shipped level played through its stored solution and on into its summary, and the menu:
// the null backend counts what the GL one draws (checked above), and no frame passes 30.
class ShippedSceneDrawCalls : public ::testing::TestWithParam<std::string> {};

TEST_P(ShippedSceneDrawCalls, NoFrameTakesMoreThanThirtyDraws) {
    std::string error;
    std::optional<levelcheck::StoredSolution> s;
    if (GetParam() != "GoodMenu") {
        s = levelcheck::readSolution(levelcheck::timelinePath(levelcheck::solutionsDir(), GetParam()), error);
        ASSERT_TRUE(s) << error;
    }
    levelcheck::LevelSession session(GetParam(), s ? s->seed : 1);
    ASSERT_TRUE(session.start(error)) << error;
    if (s) session.addEvents(s->events);
    auto* renderer = dynamic_cast<NullRenderer*>(session.engine().system<RenderSystem>());
    ASSERT_NE(renderer, nullptr);
    renderer->enableStatistics();
    const std::uint64_t frames = (s ? s->endFrame : 0) + 240;
    int most = 0;
    std::uint64_t at = 0;
    for (std::uint64_t f = 1; f <= frames; ++f) {
        session.frame();
        if (renderer->stats().drawCalls > most) {
            most = renderer->stats().drawCalls;
            at = f;
        }
    }
    EXPECT_LE(most, 30) << "frame " << at << " of " << frames;
    EXPECT_GT(most, RenderSystem::kFullscreenDraws) << "the scene and its overlay are drawn";
}

std::vector<std::string> shippedScenes() {
    std::vector<std::string> scenes{"GoodMenu"};
    for (const auto& file : levelcheck::listSolutions(levelcheck::solutionsDir())) scenes.push_back(file.stem().string());
    return scenes;
}

INSTANTIATE_TEST_SUITE_P(Shipped, ShippedSceneDrawCalls, ::testing::ValuesIn(shippedScenes()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });
