// The desktop keys of a level (pause, restart, the pause panel's buttons) and pausing when the
// window loses focus, played through a real level scene with scripted input.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>

#include "app/Scenes.h"
#include "engine/backends/Backends.h"
#include "engine/render/Window.h"
#include "game/Register.h"

#include "engine/input/ScriptedInput.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/Engine.h"
#include "engine/services/Log.h"
#include "engine/store/PreferenceStore.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSelectable.h"
#include "engine/ui/UiSystem.h"
#include "game/core/FailFlash.h"
#include "game/core/sphereControl.h"
#include "game/flow/GameSummary.h"
#include "game/flow/GameUI.h"
#include "game/persistence/RunOutcome.h"
#include "tools/levelcheck/LevelSession.h"

using namespace tovrel;
using levelcheck::LevelSession;

namespace {

struct DesktopControls : ::testing::Test {
    LevelSession session{"Level1"};
    ScriptedInput* input = nullptr;

    void SetUp() override {
        log::setStderr(false);
        std::string error;
        ASSERT_TRUE(session.start(error)) << error;
        input = session.engine().system<ScriptedInput>();
        ASSERT_NE(input, nullptr);
        frames(30);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) session.frame();
    }
    Engine& engine() { return session.engine(); }
    GameUI* hud() {
        Object* o = engine().findRoot("HUD");
        return o ? o->getComponent<GameUI>() : nullptr;
    }
    Object* hudChild(const std::string& path) {
        Object* o = engine().findRoot("HUD");
        return o ? o->findPath(path) : nullptr;
    }
    Vec3 spherePosition() { return session.sphere().value_or(levelcheck::SphereState{}).position; }
    // Taps the middle of a HUD element as the player would.
    void tapOn(const std::string& path) {
        Object* o = hudChild(path);
        ASSERT_NE(o, nullptr) << path;
        ASSERT_TRUE(o->activeInHierarchy()) << path;
        const Rect2 r = o->getComponent<UiRect>()->worldRect();
        const Vec2 c = (r.min + r.max) * 0.5f;
        input->tap(c.x, c.y);
        // Down, up (the click, which may load a scene), and the next scene's first frame.
        frames(3);
    }
    // A restart loads the scene anew: the HUD is another object and the clock starts again.
    void expectRestarted(const GameUI* before) {
        GameUI* now = hud();
        ASSERT_NE(now, nullptr);
        EXPECT_NE(now, before);
        EXPECT_EQ(engine().activeSceneName(), "Level1");
        EXPECT_FALSE(now->isPaused());
        EXPECT_EQ(engine().time().timeScale, 1);
        EXPECT_LT(GameUI::time, 0.1f);
    }
};

TEST_F(DesktopControls, EscapePausesClockAndPhysicsAndEscapeAgainResumes) {
    input->pressKey("escape");
    session.frame();
    GameUI* ui = hud();
    ASSERT_NE(ui, nullptr);
    EXPECT_TRUE(ui->isPaused());
    EXPECT_TRUE(sphereControl::ignoreInput);
    EXPECT_EQ(engine().time().timeScale, 0);
    EXPECT_TRUE(hudChild("PauseMenu")->activeSelf());
    EXPECT_TRUE(hudChild("PlayButton")->activeSelf());
    EXPECT_FALSE(hudChild("PauseButton")->activeSelf());

    const float clock = GameUI::time;
    const Vec3 at = spherePosition();
    frames(60);
    EXPECT_EQ(GameUI::time, clock);
    EXPECT_EQ(spherePosition(), at);

    input->pressKey("escape");
    session.frame();
    EXPECT_FALSE(ui->isPaused());
    EXPECT_FALSE(sphereControl::ignoreInput);
    EXPECT_FALSE(hudChild("PauseMenu")->activeSelf());
    frames(30);
    EXPECT_GT(GameUI::time, clock);
    EXPECT_NE(spherePosition(), at);
}

TEST_F(DesktopControls, ControllerStartPausesAndResumesLikeEscape) {
    input->pressKey("pad start");
    frames(2);
    EXPECT_TRUE(hud()->isPaused());
    input->pressKey("pad start");
    session.frame();
    EXPECT_FALSE(hud()->isPaused());
}

TEST_F(DesktopControls, ControllerShoulderAndFaceButtonsGrowAndShrink) {
    struct Case {
        const char* button;
        int size;  // after the press, from the starting size 2
    };
    for (const Case& c : {Case{"pad right shoulder", 3}, Case{"pad left shoulder", 2}, Case{"pad b", 3},
                          Case{"pad x", 2}}) {
        input->pressKey(c.button);
        frames(20);
        EXPECT_EQ(session.sphere()->size, c.size) << c.button;
    }
}

TEST_F(DesktopControls, FocusLossPausesAndFocusReturnDoesNotResume) {
    input->signalFocusLost();
    session.frame();
    EXPECT_TRUE(hud()->isPaused());
    EXPECT_EQ(engine().time().timeScale, 0);
    const float clock = GameUI::time;
    const Vec3 at = spherePosition();
    input->signalFocusGained();
    frames(60);
    EXPECT_TRUE(hud()->isPaused());
    EXPECT_EQ(GameUI::time, clock);
    EXPECT_EQ(spherePosition(), at);
    // A second loss while paused leaves it paused (no toggle back to play).
    input->signalFocusLost();
    session.frame();
    EXPECT_TRUE(hud()->isPaused());
}

TEST_F(DesktopControls, TheVisiblePlayButtonContinuesWhilePaused) {
    input->pressKey("escape");
    session.frame();
    ASSERT_TRUE(hud()->isPaused());
    tapOn("PlayButton");
    EXPECT_FALSE(hud()->isPaused());
    EXPECT_FALSE(hudChild("PauseMenu")->activeSelf());
}

TEST_F(DesktopControls, PausePanelContinuesRestartsAndLeavesForTheMenu) {
    input->pressKey("escape");
    session.frame();
    tapOn("PauseMenu/ContinueButton");
    EXPECT_FALSE(hud()->isPaused());

    input->pressKey("escape");
    session.frame();
    const GameUI* before = hud();
    tapOn("PauseMenu/RestartButton");
    expectRestarted(before);

    input->pressKey("escape");
    session.frame();
    tapOn("PauseMenu/MenuButton");
    // The menu scene, or the first level when the build ships none; never a frozen clock.
    EXPECT_TRUE(engine().activeSceneName() == GameSummary::MENU_SCENE ||
                engine().activeSceneName() == GameSummary::FALLBACK_MENU_SCENE);
    EXPECT_EQ(engine().time().timeScale, 1);
}

TEST_F(DesktopControls, RRestartsInPlayWhilePausedAndOnTheSummary) {
    const GameUI* before = hud();
    input->pressKey("r");
    frames(2);
    expectRestarted(before);

    frames(10);
    input->pressKey("escape");
    session.frame();
    before = hud();
    input->pressKey("r");
    frames(2);
    expectRestarted(before);

    frames(10);
    engine().findWithTag("Player")->getComponent<sphereControl>()->endLevel(false);
    frames(5);
    ASSERT_TRUE(RunOutcome::last().ended);
    before = hud();
    input->pressKey("r");
    frames(2);
    expectRestarted(before);
}

TEST_F(DesktopControls, ConfirmOnTheSummaryRepeatsAFailedLevel) {
    engine().findWithTag("Player")->getComponent<sphereControl>()->endLevel(false);
    frames(5);
    const GameUI* before = hud();
    input->pressKey("return");
    frames(2);
    expectRestarted(before);
}

// Touching red flashes the screen red and throws sparks from the sphere before the summary shows:
// the run has ended and its result is stored at the contact, but the overlay waits until the flash
// (in real time, although the game runs slowed) has faded; then its buttons take taps.
TEST_F(DesktopControls, TouchingRedFlashesAndThrowsSparksBeforeTheSummary) {
    const Vec3 at = spherePosition();
    engine().findWithTag("Player")->getComponent<sphereControl>()->touchedRed(nullptr);
    session.frame();
    Object* flashObject = engine().findRoot("FailFlash");
    ASSERT_NE(flashObject, nullptr);
    const FailFlash* flash = flashObject->getComponent<FailFlash>();
    ASSERT_NE(flash, nullptr);
    EXPECT_GT(flash->alpha(), 0.4f) << "strong in the first frames";
    EXPECT_TRUE(session.ended());
    EXPECT_EQ(RunOutcome::last().frame, engine().frameCount() - 1) << "the run ends at the contact";
    Object* sparks = engine().findRoot("FailSparks");
    ASSERT_NE(sparks, nullptr);
    EXPECT_LT(glm::length(sparks->transform().position() - at), 1.0f) << "the burst starts at the sphere";
    EXPECT_EQ(sparks->getComponent<ParticleSystem>()->particleCount(), FailFlash::kSparks);

    Object* panel = engine().findPath("Summary/Panel");
    ASSERT_NE(panel, nullptr);
    int flashFrames = 1;
    for (; engine().findRoot("FailFlash") && flashFrames < 120; ++flashFrames) {
        EXPECT_FALSE(panel->activeInHierarchy()) << "frame " << flashFrames << ": the flash comes first";
        session.frame();
    }
    EXPECT_NEAR(flashFrames, FailFlash::kDuration * 60, 2);
    frames(1);
    ASSERT_TRUE(panel->activeInHierarchy()) << "the summary once the flash is over";
    // The way on after a failure is still offered, in the summary's one button colour.
    Object* next = engine().findPath("Summary/Panel/NextLevelButton");
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(next->activeInHierarchy());
    EXPECT_EQ(next->getComponent<UiImage>()->color, Color(0, 1, 0, 0.8f));

    Object* repeat = engine().findPath("Summary/Panel/RepeatButton");
    ASSERT_NE(repeat, nullptr);
    ASSERT_TRUE(repeat->activeInHierarchy());
    const GameUI* before = hud();
    const Vec2 c = repeat->getComponent<UiRect>()->worldRect().center();
    input->tap(c.x, c.y);
    frames(3);
    expectRestarted(before);
}

// A level that ends without red (the goal, a fall) shows its summary at once; and while a flash
// holds the summary back, R already restarts.
TEST_F(DesktopControls, OnlyTheFailFlashHoldsTheSummaryBackAndRWorksDuringIt) {
    Object* panel = engine().findPath("Summary/Panel");
    ASSERT_NE(panel, nullptr);
    engine().findWithTag("Player")->getComponent<sphereControl>()->endLevel(false);
    EXPECT_TRUE(panel->activeInHierarchy());

    input->pressKey("r");
    frames(2);
    frames(10);
    engine().findWithTag("Player")->getComponent<sphereControl>()->touchedRed(nullptr);
    frames(3);
    ASSERT_NE(engine().findRoot("FailFlash"), nullptr);
    ASSERT_FALSE(engine().findPath("Summary/Panel")->activeInHierarchy());
    const GameUI* before = hud();
    input->pressKey("r");
    frames(2);
    expectRestarted(before);
}

TEST_F(DesktopControls, TheFailFlashFadesOutInRealTime) {
    engine().findWithTag("Player")->getComponent<sphereControl>()->touchedRed(nullptr);
    float last = 1;
    for (int i = 0; i < 20; ++i) {
        session.frame();
        const Object* o = engine().findRoot("FailFlash");
        ASSERT_NE(o, nullptr) << "frame " << i;
        const float a = o->getComponent<FailFlash>()->alpha();
        EXPECT_LT(a, last) << "frame " << i;
        last = a;
    }
    frames(static_cast<int>(FailFlash::kDuration * 60));
    EXPECT_EQ(engine().findRoot("FailFlash"), nullptr) << "gone once faded";
    EXPECT_NE(engine().findRoot("FailSparks"), nullptr) << "the sparks live on in the slowed game";
}

// The same pause through the window backend: SDL's focus and key events of a real window.
TEST(DesktopWindow, FocusLossAndEscapeThroughTheWindowBackend) {
    log::setStderr(false);
    Window window;
    std::string error;
    if (!window.create(320, 240, false, error)) GTEST_SKIP() << "no display: " << error;
    // Away from the pointer, so the windows of parallel tests cannot move the focus in and out.
    SDL_SetWindowPosition(window.sdlWindow(), 0, 0);
    Engine engine;
    if (!installWindowedBackends(engine, window, error)) GTEST_SKIP() << "no OpenGL 3.3: " << error;
    levelcheck::registerEverythingOnce();
    registerGameScenes(engine);
    ASSERT_TRUE(engine.loadSceneNow("Level1"));
    // The windows of parallel tests move the X focus about, so the window events SDL has so far
    // are dropped before every frame: only the injected ones count.
    auto dropWindowEvents = [] {
        SDL_PumpEvents();
        SDL_FlushEvent(SDL_WINDOWEVENT);
    };
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            dropWindowEvents();
            engine.frame(1.0f / 60.0f);
        }
    };
    // Runs one frame with these events first in the queue.
    auto inject = [&](std::initializer_list<SDL_Event> events) {
        dropWindowEvents();
        for (SDL_Event e : events) ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        engine.frame(1.0f / 60.0f);
    };
    auto hud = [&] { return engine.findRoot("HUD")->getComponent<GameUI>(); };
    frames(10);
    ASSERT_FALSE(hud()->isPaused());

    SDL_Event lost{};
    lost.type = SDL_WINDOWEVENT;
    lost.window.windowID = SDL_GetWindowID(window.sdlWindow());
    lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    inject({lost});
    EXPECT_TRUE(hud()->isPaused());
    EXPECT_EQ(engine.time().timeScale, 0);
    SDL_Event gained = lost;
    gained.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    inject({gained});
    frames(10);
    EXPECT_TRUE(hud()->isPaused());

    SDL_Event down{};
    down.type = SDL_KEYDOWN;
    down.key.keysym.sym = SDLK_ESCAPE;
    down.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    SDL_Event up = down;
    up.type = SDL_KEYUP;
    inject({down, up});
    EXPECT_FALSE(hud()->isPaused());
    EXPECT_EQ(engine.time().timeScale, 1);
}

// A controller on the menu, as SDL delivers it to the window: the stick and the pad move the
// focus, A presses the focused button, Back closes the panel it opened.
TEST(DesktopWindow, AControllerWalksTheMenuAndAPressesTheFocusedButton) {
    log::setStderr(false);
    Window window;
    std::string error;
    if (!window.create(320, 240, false, error)) GTEST_SKIP() << "no display: " << error;
    PreferenceStore::ScopedGlobal store;
    Engine engine;
    if (!installWindowedBackends(engine, window, error)) GTEST_SKIP() << "no OpenGL 3.3: " << error;
    levelcheck::registerEverythingOnce();
    registerGameScenes(engine);
    ASSERT_TRUE(engine.loadSceneNow("GoodMenu"));
    engine.frame(1.0f / 60.0f);
    ASSERT_TRUE(engine.loadSceneNow("GoodMenu"));  // the second launch: the normal buttons
    engine.frame(1.0f / 60.0f);
    auto* ui = engine.system<UiSystem>();
    ASSERT_NE(ui, nullptr);
    auto inject = [&](std::initializer_list<SDL_Event> events) {
        for (SDL_Event e : events) ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        engine.frame(1.0f / 60.0f);
        engine.frame(1.0f / 60.0f);
    };
    auto button = [](int b, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
        e.cbutton.button = static_cast<Uint8>(b);
        return e;
    };
    auto stickY = [](int value) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERAXISMOTION;
        e.caxis.axis = SDL_CONTROLLER_AXIS_LEFTY;
        e.caxis.value = static_cast<Sint16>(value);
        return e;
    };
    auto focusedName = [&] { return ui->focused() ? ui->focused()->object().name : std::string("(none)"); };

    inject({stickY(30000)});  // pushed down: the focus shows on the first button
    inject({stickY(0)});
    EXPECT_EQ(focusedName(), "ContinueButton");
    inject({button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true), button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false)});
    EXPECT_EQ(focusedName(), "LevelsButton");
    Object* selector = engine.findPath("LevelSelector");
    ASSERT_NE(selector, nullptr);
    ASSERT_FALSE(selector->activeInHierarchy());
    inject({button(SDL_CONTROLLER_BUTTON_A, true), button(SDL_CONTROLLER_BUTTON_A, false)});
    EXPECT_TRUE(selector->activeInHierarchy());
    inject({button(SDL_CONTROLLER_BUTTON_BACK, true), button(SDL_CONTROLLER_BUTTON_BACK, false)});
    EXPECT_FALSE(selector->activeInHierarchy());
}

}  // namespace
