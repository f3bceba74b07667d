#pragma once
// A level scene built in code around one sphere, with the headless backends: scripted input,
// silent audio, the null renderer, recording haptics and an in-memory preference store.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/audio/NullAudio.h"
#include "engine/backends/Backends.h"
#include "engine/input/ScriptedInput.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Contact.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/NullRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/PointLight.h"
#include "engine/render/TrailRenderer.h"
#include "engine/scene/Engine.h"
#include "engine/services/CameraShake.h"
#include "engine/services/Haptics.h"
#include "engine/services/Log.h"
#include "engine/store/PreferenceStore.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiText.h"
#include "game/core/sphereControl.h"
#include "game/flow/GameSummary.h"
#include "game/flow/GameUI.h"
#include "game/flow/HintHandler.h"
#include "game/levels/IntroLevelScript.h"

namespace sphere_test {

// The region bounds in the input tests are worked out from this size, so changing it moves them.
constexpr int kScreenW = 1280;
constexpr int kScreenH = 720;
constexpr int kSphereLayer = 8;
constexpr float kFrame = 1.0f / 60.0f;

struct SceneOptions {
    std::string sceneName = "Level3";
    bool physics = true;
    tovrel::Vec3 spherePosition{0, 10, 0};
    bool sphereGravity = true;
    tovrel::Color levelColor{0, 0.4302f, 1, 1};
    tovrel::Color trailColor{0, 0.4302f, 1, 1};
    float trailWidth = 0.1f;
    float dustRadius = 0.2f;
    std::optional<tovrel::SceneBounds> bounds{};  // what the scene declares
};

class SphereScene {
public:
    explicit SphereScene(SceneOptions options = {});
    ~SphereScene();

    // Loads the scene (with the objects `extra` adds).
    void load() { engine->loadSceneNow(opts.sceneName); }
    // Loads and runs the first frame, so every set-up has run.
    void start() {
        // Without the frame the objects exist but the components' set-up has not run.
        load();
        frame();
    }
    void frame(float seconds = kFrame) { engine->frame(seconds); }
    void frames(int n, float seconds = kFrame) {
        for (int i = 0; i < n; ++i) frame(seconds);
    }

    tovrel::Rigidbody& body() { return *sphereObject->getComponent<tovrel::Rigidbody>(); }
    // Relies on build() creating the ball before the sphere's other children.
    tovrel::MeshRenderer& ball() { return *sphereObject->child(0)->getComponent<tovrel::MeshRenderer>(); }
    // What the ball shows now, without making it a copy of its own.
    const tovrel::Material& shownBall() { return *ball().sharedMaterial; }
    // Takes 0 to 7, the trails that build() makes. The result of the search is used unchecked, so
    // another index is undefined behaviour.
    tovrel::TrailRenderer& trail(int i) {
        return *sphereObject->find("Trail" + std::to_string(i))->getComponent<tovrel::TrailRenderer>();
    }
    tovrel::ParticleSystem& dust() {
        return *sphereObject->find("ParticleSystem")->getComponent<tovrel::ParticleSystem>();
    }
    tovrel::ParticleSystem& pulses() { return *sphereObject->find("ZGPulses")->getComponent<tovrel::ParticleSystem>(); }
    tovrel::ParticleSystem& glow() {
        return *sphereObject->find("PulsingGlow")->getComponent<tovrel::ParticleSystem>();
    }
    tovrel::PointLight& light() { return *sphereObject->find("MainPointLight")->getComponent<tovrel::PointLight>(); }

    // Count of the sphere's voices now playing this clip.
    int playing(const tovrel::AudioClipPtr& clip) const;
    void stopVoices();

    // A static box on the default layer.
    tovrel::Object& addBox(const std::string& name, tovrel::Vec3 center, tovrel::Vec3 size,
                           const std::string& tag = "Untagged", const std::string& materialName = "");

    SceneOptions opts;
    // Optional so that its life can be started and ended at a chosen point, instead of following
    // the order of the members.
    std::optional<tovrel::PreferenceStore::ScopedGlobal> store;
    std::shared_ptr<tovrel::RecordingHaptics> haptics;
    std::unique_ptr<tovrel::Engine> engine;
    // These belong to the engine set-up and are not owned here.
    tovrel::ScriptedInput* input = nullptr;
    tovrel::PhysicsWorld* physics = nullptr;
    tovrel::NullAudio* audio = nullptr;
    tovrel::NullRenderer* renderer = nullptr;
    tovrel::AudioClipPtr sizeSound, errorSound, hitSound, crashSound;
    std::shared_ptr<tovrel::Material> ballMaterial;  // the asset the ball starts with
    std::function<void(tovrel::Engine&)> extra;      // more objects, built with the scene

    // Filled in by build() and owned by the engine. Loading the scene again replaces them, so
    // don't keep a copy across a load.
    tovrel::Object* hudObject = nullptr;
    tovrel::Object* pauseButton = nullptr;
    tovrel::Object* playButton = nullptr;
    tovrel::Object* pauseMenu = nullptr;
    tovrel::Object* hintPrompt = nullptr;
    tovrel::Object* hintPanel = nullptr;
    tovrel::UiText* chronometer = nullptr;
    tovrel::UiText* indicator = nullptr;
    tovrel::Object* tapIndicator = nullptr;
    tovrel::UiImage* tapImage = nullptr;
    tovrel::Object* sphereObject = nullptr;
    tovrel::Object* cameraObject = nullptr;
    tovrel::CameraShake* shake = nullptr;
    GameUI* hud = nullptr;
    GameSummary* summary = nullptr;
    sphereControl* sphere = nullptr;

private:
    void build(tovrel::Engine& e);
};

}  // namespace sphere_test
