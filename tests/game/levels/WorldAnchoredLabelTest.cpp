// An overlay label kept on its world anchor's screen point, shown only while the anchor is.
#include <gtest/gtest.h>

#include "engine/render/Camera.h"
#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiRect.h"
#include "game/levels/WorldAnchoredLabel.h"
#include "tests/game/core/SphereScene.h"

using namespace tovrel;
using sphere_test::SceneOptions;
using sphere_test::SphereScene;

namespace {

TEST(WorldAnchoredLabel, FollowsItsAnchorOnTheScreenAndHidesWithIt) {
    SphereScene scene(SceneOptions{.physics = false});
    Object *anchor = nullptr, *label = nullptr, *text = nullptr, *camera = nullptr;
    scene.extra = [&](Engine& e) {
        camera = &e.createObject("Camera");
        camera->tag = "MainCamera";
        camera->transform().setPosition({0, 0, -10});
        camera->addComponent<Camera>();
        anchor = &e.createObject("Anchor");
        Object& canvas = e.createObject("Canvas");
        canvas.addComponent<UiCanvas>();
        label = &e.createObject("Label", &canvas);
        label->addComponent<UiRect>();
        label->addComponent<WorldAnchoredLabel>().anchor = Handle<Object>(anchor);
        text = &e.createObject("Text", label);
        text->addComponent<UiRect>();
        text->setActive(false);
    };
    scene.start();
    const Vec2 centre{sphere_test::kScreenW / 2.0f, sphere_test::kScreenH / 2.0f};
    EXPECT_TRUE(text->activeSelf());
    EXPECT_NEAR(label->transform().position().x, centre.x, 0.5f);
    EXPECT_NEAR(label->transform().position().y, centre.y, 0.5f);

    // To the right and up in the world is to the right and up on the screen.
    anchor->transform().setPosition({2, 1, 0});
    scene.frame();
    EXPECT_GT(label->transform().position().x, centre.x + 10);
    EXPECT_GT(label->transform().position().y, centre.y + 10);

    anchor->setActive(false);
    scene.frame();
    EXPECT_FALSE(text->activeSelf());
    anchor->setActive(true);
    scene.frame();
    EXPECT_TRUE(text->activeSelf());

    // Behind the camera there is no place for it on the screen.
    anchor->transform().setPosition({0, 0, -20});
    scene.frame();
    EXPECT_FALSE(text->activeSelf());
}

}  // namespace
