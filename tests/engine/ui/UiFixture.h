/*
 * Sets up an engine that UI tests can drive frame by frame without a window. build() adds the
 * systems, then resets the scene and makes a canvas in it; element() hangs rectangles on that
 * canvas, and frame() lets the engine act on whatever the test changed. The engine holds the
 * systems, so the plain pointers here last no longer than it does.
 */
#pragma once
#include <gtest/gtest.h>

#include "engine/input/ScriptedInput.h"
#include "engine/render/NullRenderer.h"
#include "engine/scene/Object.h"
#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"

namespace tovrel::test {

// A headless engine with scripted touches, the UI system and, if asked, the null renderer.
struct UiFixture : ::testing::Test {
    Engine engine;
    ScriptedInput* input = nullptr;
    UiSystem* ui = nullptr;
    // Stays null unless build() is asked for a renderer.
    NullRenderer* renderer = nullptr;
    Object* canvasObject = nullptr;
    UiCanvas* canvas = nullptr;

    void build(int w = 1280, int h = 720, bool withRenderer = false) {
        input = &engine.addSystem(std::make_unique<ScriptedInput>(w, h));
        engine.aliasSystem<Input>(*input);
        ui = &engine.addSystem(std::make_unique<UiSystem>());
        if (withRenderer) {
            renderer = &engine.addSystem(std::make_unique<NullRenderer>());
            engine.aliasSystem<RenderSystem>(*renderer);
            renderer->enableStatistics();
        }
        engine.resetScene("Ui");
        canvasObject = &engine.createObject("Canvas");
        canvas = &canvasObject->addComponent<UiCanvas>();
    }
    void SetUp() override { build(); }

    // An element under `parent` (the canvas by default), anchors and pivot at the centre.
    UiRect& element(const char* name, Vec2 size, Vec2 pos = {0, 0}, Object* parent = nullptr) {
        // canvasObject is read at the call, so a test that resets the scene must store its new
        // canvas there before adding elements.
        Object& o = engine.createObject(name, parent ? parent : canvasObject);
        auto& r = o.addComponent<UiRect>();
        r.sizeDelta = size;
        r.anchoredPosition = pos;
        return r;
    }
    void frame() { engine.frame(0.02f); }
};

inline void expectRect(const Rect2& r, Vec2 min, Vec2 max, float tol = 0.01f) {
    EXPECT_NEAR(r.min.x, min.x, tol);
    EXPECT_NEAR(r.min.y, min.y, tol);
    EXPECT_NEAR(r.max.x, max.x, tol);
    EXPECT_NEAR(r.max.y, max.y, tol);
}

}  // namespace tovrel::test
