#pragma once
// The shipped menu scene "GoodMenu" in a headless engine: scripted input, silent audio, physics,
// the UI, the null renderer, recording haptics and URL opener, and an in-memory preference store.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/audio/NullAudio.h"
#include "engine/backends/Backends.h"
#include "engine/input/ScriptedInput.h"
#include "engine/io/ShippedContent.h"
#include "engine/math/Random.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/NullRenderer.h"
#include "engine/scene/Engine.h"
#include "engine/services/Haptics.h"
#include "engine/services/Log.h"
#include "engine/services/UrlOpener.h"
#include "engine/store/PreferenceStore.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"
#include "game/Register.h"
#include "game/persistence/SharedState.h"

namespace menu_test {

constexpr float kFrame = 1.0f / 60.0f;

class MenuScene {
public:
    // The seed fixes the background track, so no test depends on what ran before it.
    explicit MenuScene(int width = 1280, int height = 720, uint64_t seed = 1) {
        tovrel::log::setStderr(false);
        registerAllComponents();
        resetSharedState();
        tovrel::Random::seed(seed);
        store.emplace();
        haptics = tovrel::Haptics::record();
        urls = tovrel::UrlOpener::record();
        engine = std::make_unique<tovrel::Engine>();
        const tovrel::HeadlessSystems systems =
            tovrel::installHeadlessBackends(*engine, {.screenWidth = width, .screenHeight = height});
        input = &systems.input;
        ui = &systems.ui;
        tovrel::registerShippedScenesLazily(*engine);
    }
    ~MenuScene() {
        engine.reset();
        tovrel::Haptics::setBackend(nullptr);
        tovrel::UrlOpener::setBackend(nullptr);
        store.reset();
        tovrel::log::setStderr(true);
    }

    // Loads the menu and runs its first frame.
    void open() {
        ASSERT_TRUE(engine->loadSceneNow("GoodMenu"));
        frames(1);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine->frame(kFrame);
    }
    tovrel::Object& at(const std::string& path) {
        tovrel::Object* o = engine->findPath(path);
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    bool shown(const std::string& path) {
        tovrel::Object* o = engine->findPath(path);
        return o && o->activeInHierarchy();
    }
    // A tap (down one frame, up the next) on the middle of the element, in pixels.
    void tap(const std::string& path) {
        auto* rect = at(path).getComponent<tovrel::UiRect>();
        ASSERT_NE(rect, nullptr) << path;
        tapAt(rect->worldRect().center());
    }
    void tapAt(tovrel::Vec2 pixel) {
        input->tap(pixel.x, pixel.y);
        frames(3);
    }
    void key(const std::string& name) {
        input->pressKey(name);
        frames(2);
    }

    std::optional<tovrel::PreferenceStore::ScopedGlobal> store;
    std::shared_ptr<tovrel::RecordingHaptics> haptics;
    std::shared_ptr<tovrel::RecordingUrlOpener> urls;
    std::unique_ptr<tovrel::Engine> engine;
    tovrel::ScriptedInput* input = nullptr;
    tovrel::UiSystem* ui = nullptr;
};

}  // namespace menu_test
