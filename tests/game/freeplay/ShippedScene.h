#pragma once
// A shipped scene run headless: scripted input, Bullet, silent audio, the UI, the null renderer,
// recording haptics and an in-memory preference store.
#include <memory>
#include <optional>
#include <string>

#include "engine/audio/NullAudio.h"
#include "engine/backends/Backends.h"
#include "engine/input/ScriptedInput.h"
#include "engine/io/ShippedContent.h"
#include "engine/math/Random.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/NullRenderer.h"
#include "engine/scene/Engine.h"
#include "engine/services/Haptics.h"
#include "engine/services/Log.h"
#include "engine/store/PreferenceStore.h"
#include "engine/ui/UiSystem.h"
#include "game/Register.h"
#include "game/core/sphereControl.h"
#include "game/flow/GameSummary.h"
#include "game/persistence/SharedState.h"

namespace freeplay_test {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kScreenW = 1280;
constexpr int kScreenH = 720;

// A tap in frame `frame` (counted from 0) on the growing (right) or shrinking (left) half.
inline tovrel::ScriptedInput::Event tapAt(int frame, bool grow) {
    tovrel::ScriptedInput::Event e;
    e.at = frame;
    e.kind = tovrel::ScriptedInput::Event::Kind::Tap;
    // On the 1280 by 720 screen a grow tap lands at (960, 360) and a shrink tap at (320, 360).
    e.pos = {grow ? kScreenW * 0.75f : kScreenW * 0.25f, kScreenH / 2.0f};
    return e;
}

class ShippedScene {
public:
    explicit ShippedScene(const std::string& scene, std::uint64_t seed = 1) {
        tovrel::log::setStderr(false);
        store.emplace();
        haptics = tovrel::Haptics::record();
        registerAllComponents();
        resetSharedState();
        // Seeded before the load, so whatever the scene draws at random repeats for the same seed.
        tovrel::Random::seed(seed);
        engine = std::make_unique<tovrel::Engine>();
        const tovrel::HeadlessSystems systems =
            tovrel::installHeadlessBackends(*engine, {.screenWidth = kScreenW, .screenHeight = kScreenH});
        input = &systems.input;
        physics = systems.physics;
        tovrel::registerShippedScenesLazily(*engine);
        loaded = engine->loadSceneNow(scene);
        // After a failed load the sphere and summary pointers stay null, so check `loaded` before
        // using them.
        if (!loaded) return;
        sphereObject = engine->findPath("Sphere");
        if (sphereObject) {
            sphere = sphereObject->getComponent<sphereControl>();
            body = sphereObject->getComponent<tovrel::Rigidbody>();
        }
        if (tovrel::Object* s = engine->findPath("Summary")) summary = s->getComponent<GameSummary>();
    }
    // The engine goes first, while the haptics backend and the store are still in place for
    // anything its teardown touches.
    ~ShippedScene() {
        engine.reset();
        tovrel::Haptics::setBackend(nullptr);
        store.reset();
        tovrel::log::setStderr(true);
    }

    // Null both when the path finds no object and when the object has no `T`.
    template <class T>
    T* component(const std::string& path) const {
        tovrel::Object* o = engine->findPath(path);
        return o ? o->getComponent<T>() : nullptr;
    }
    void frame() { engine->frame(kFrame); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // Stays false in a scene without a summary, so a loop waiting on it needs its own frame limit.
    bool ended() const { return summary && summary->summaryCalls > 0; }
    tovrel::Vec3 spherePosition() const { return sphereObject->transform().position(); }

    std::optional<tovrel::PreferenceStore::ScopedGlobal> store;
    std::shared_ptr<tovrel::RecordingHaptics> haptics;
    std::unique_ptr<tovrel::Engine> engine;
    tovrel::ScriptedInput* input = nullptr;
    tovrel::PhysicsWorld* physics = nullptr;
    tovrel::Object* sphereObject = nullptr;
    sphereControl* sphere = nullptr;
    tovrel::Rigidbody* body = nullptr;
    GameSummary* summary = nullptr;
    bool loaded = false;
};

}  // namespace freeplay_test
