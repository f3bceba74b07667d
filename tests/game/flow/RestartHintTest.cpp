// A sphere at rest for 4 s of play, with nothing moving near it and no wait declared, is stuck: the
// HUD shows RESTART in its top strip until it moves again.
#include <gtest/gtest.h>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UiRect.h"
#include "tests/game/core/SphereScene.h"
#include "tests/game/freeplay/ShippedScene.h"

using namespace sphere_test;
using namespace tovrel;

namespace {

struct RestingScene {
    explicit RestingScene(SceneOptions o = {.spherePosition = {0, 1.5f, 0}}) : s(std::move(o)) {
        s.extra = [this](Engine& e) {
            s.addBox("Floor", Vec3(0, -0.5f, 0), Vec3(40, 1, 4));
            hint = &e.createObject("RestartHint", s.hudObject);
            hint->setActive(false);
            s.hud->restartHint = hint;
        };
        s.start();
        IntroLevelScript::shrinkPromptDismissed = true;
    }
    bool shown() const { return hint->activeSelf(); }
    SphereScene s;
    Object* hint = nullptr;
};

}  // namespace

TEST(RestartHint, ShownAfterFourSecondsAtRestAndGoneWhenTheSphereMovesOrPauses) {
    RestingScene r;  // on the floor from the start
    r.s.frames(4 * 60 - 12);
    EXPECT_FALSE(r.s.sphere->isStuck());
    EXPECT_FALSE(r.shown());
    r.s.frames(30);
    EXPECT_TRUE(r.s.sphere->isStuck());
    EXPECT_TRUE(r.shown());
    r.s.hud->PauseGameNormal();
    r.s.frame();
    EXPECT_FALSE(r.shown());
    r.s.hud->ContinueGame();
    r.s.frame();
    EXPECT_TRUE(r.shown());
    // Knocked away: no longer stuck, and the clock starts again.
    r.s.body().setVelocity({6, 0, 0});
    r.s.frames(10);
    EXPECT_FALSE(r.shown());
    r.s.body().setVelocity({0, 0, 0});
    r.s.frames(60);
    EXPECT_FALSE(r.shown());
}

TEST(RestartHint, NotDuringADeclaredWaitNorBesideAMovingPiece) {
    {
        // The tutorial holds input until its prompt is answered.
        RestingScene r({.sceneName = "Level0", .spherePosition = {0, 1.5f, 0}});
        IntroLevelScript::shrinkPromptDismissed = false;
        r.s.frames(10 * 60);
        EXPECT_FALSE(r.shown());
        EXPECT_TRUE(r.s.sphere->isWaiting());
    }
    {
        // A zero-gravity sphere floats still until its first tap.
        RestingScene r({.sceneName = "ZGLevel4", .spherePosition = {0, 6, 0}, .sphereGravity = false});
        r.s.frames(10 * 60);
        EXPECT_TRUE(r.s.sphere->isWaiting());
        EXPECT_FALSE(r.shown());
    }
    {
        // A piece turning within 10 m may yet free the sphere.
        RestingScene r;
        Object& g = r.s.engine->createObject("Gear");
        g.transform().setPosition({6, 3, 0});
        g.addComponent<BoxCollider>().size = Vec3(4, 0.5f, 2);
        r.s.frames(60);
        for (int i = 0; i < 8 * 60; ++i) {
            g.transform().setRotation(quatFromEuler({0, 0, static_cast<float>(i)}));
            r.s.frame();
        }
        EXPECT_FALSE(r.shown());
        // Once it stops, 4 s later the hint is there.
        r.s.frames(4 * 60 + 20);
        EXPECT_TRUE(r.shown());
    }
}

// The shipped HUD: a sphere kept at its largest rests across Level1's first red pit; the hint comes
// up in the top strip, and a tap on it starts the level again.
TEST(RestartHint, ATapOnTheShippedHintRestartsTheLevel) {
    freeplay_test::ShippedScene s("Level1");
    ASSERT_TRUE(s.loaded);
    // The screen the HUD is laid out on, as a headless run of the game has it.
    s.engine->system<RenderSystem>()->setViewportSize(freeplay_test::kScreenW, freeplay_test::kScreenH);
    std::vector<ScriptedInput::Event> grows;
    for (int f = 1; f <= 711; ++f) grows.push_back(freeplay_test::tapAt(f, true));
    s.input->addEvents(grows);
    Object* hint = s.engine->findPath("HUD/RestartHint");
    ASSERT_TRUE(hint);
    int frames = 0;
    while (!hint->activeSelf() && !s.ended() && frames < 60 * 60) {
        s.frame();
        ++frames;
    }
    if (s.ended()) GTEST_SKIP() << "the level no longer lets the largest sphere rest at its start";
    ASSERT_TRUE(hint->activeSelf());
    const Vec3 stuckAt = s.spherePosition();
    const Vec2 centre = hint->getComponent<UiRect>()->worldRect().center();
    EXPECT_GE(centre.y, 720 - 720 / 5);  // in the top strip, where a tap resizes nothing
    s.input->tap(centre.x, centre.y);
    s.frames(3);
    Object* sphere = s.engine->findPath("Sphere");
    ASSERT_TRUE(sphere);
    EXPECT_GT(glm::length(sphere->transform().position() - stuckAt), 5.0f);
    EXPECT_LT(GameUI::time, 0.2f);
}
