/*
 * Checks that the game's components can be created by name and that copying an object keeps the
 * fields set up in the scene. Copies are compared by reference: one to an object outside the copy
 * stays as it was, while one to a child has to lead to the copy's own child.
 */
#include <gtest/gtest.h>

#include "engine/scene/ComponentRegistry.h"
#include "game/Register.h"
#include "tests/game/core/SphereScene.h"

using namespace sphere_test;

namespace {

TEST(GameComponents, RegisteredByName) {
    // A registry of its own, so the names can only come from registerGameComponents.
    tovrel::ComponentRegistry registry;
    registerGameComponents(registry);
    for (const char* name : {"sphereControl", "GameUI", "GameSummary"}) {
        ASSERT_TRUE(registry.has(name)) << name;
        EXPECT_STREQ(registry.create(name)->typeName(), name);
    }
}

// A copy is made from the described fields only, so a field left out of the description is lost.
TEST(GameComponents, CopiesKeepEverySceneField) {
    // A level colour chosen for this test, so a copy that fell back to a default would be noticed.
    SphereScene scene({.physics = false, .levelColor = {0.9f, 0.1f, 0.2f, 1}});
    // Loaded but not run: set-up happens in the first frame, and the copy should be compared with
    // the fields as the scene holds them.
    scene.load();
    tovrel::Object& copy = scene.engine->instantiate(*scene.sphereObject);
    auto* s = copy.getComponent<sphereControl>();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->gameSummary.get(), scene.sphere->gameSummary.get());
    EXPECT_EQ(s->gameUI.get(), scene.hudObject);
    EXPECT_EQ(s->touchIndicator.get(), scene.tapIndicator);
    EXPECT_EQ(s->hitSound, scene.hitSound);
    EXPECT_EQ(s->hardImpactSound, scene.crashSound);
    EXPECT_EQ(s->sizeChangeSound, scene.sizeSound);
    EXPECT_EQ(s->maxOrMinSizeErrorSound, scene.errorSound);
    EXPECT_EQ(s->levelColor, tovrel::Color(0.9f, 0.1f, 0.2f, 1));

    tovrel::Object& hudCopy = scene.engine->instantiate(*scene.hudObject);
    auto* hud = hudCopy.getComponent<GameUI>();
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(hud->sphere.get(), scene.sphereObject);                      // outside the copy: kept
    EXPECT_EQ(hud->stateIndicator.get(), hudCopy.find("StateIndicator"));  // inside: remapped
    EXPECT_EQ(hud->chronometerText.get(), hudCopy.find("Chronometer"));
    EXPECT_EQ(hud->pauseButton.get(), hudCopy.find("PauseButton"));
    EXPECT_EQ(hud->playButton.get(), hudCopy.find("PlayButton"));
    EXPECT_EQ(hud->pauseMenu.get(), hudCopy.find("PauseMenu"));
    EXPECT_EQ(hud->hintPrompt.get(), hudCopy.find("HintPrompt"));
    EXPECT_EQ(hud->hintPanel.get(), hudCopy.find("HintPanel"));
}

}  // namespace
