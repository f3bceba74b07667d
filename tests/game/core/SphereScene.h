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
    explicit SphereScene(SceneOptions options = {}) : opts(std::move(options)) {
        tovrel::log::setStderr(false);
        store.emplace();
        haptics = tovrel::Haptics::record();
        engine = std::make_unique<tovrel::Engine>();
        const tovrel::HeadlessSystems systems = tovrel::installHeadlessBackends(
            *engine, {.screenWidth = kScreenW, .screenHeight = kScreenH, .physics = opts.physics});
        input = &systems.input;
        physics = systems.physics;
        audio = &systems.audio;
        renderer = &systems.renderer;

        sizeSound = tovrel::AudioClip::silent("sizeChange", 1.0f);
        errorSound = tovrel::AudioClip::silent("sizeError", 1.0f);
        hitSound = tovrel::AudioClip::silent("hit", 1.0f);
        crashSound = tovrel::AudioClip::silent("hardImpact", 1.0f);

        resetSharedState();

        engine->scenes().add(opts.sceneName, [this](tovrel::Engine& e, tovrel::Scene& s) {
            s.bounds = opts.bounds;
            build(e);
        });
    }

    ~SphereScene() {
        engine.reset();
        tovrel::Haptics::setBackend(nullptr);
        store.reset();
        tovrel::log::setStderr(true);
    }

    // Loads the scene (with the objects `extra` adds).
    void load() { engine->loadSceneNow(opts.sceneName); }
    // Loads and runs the first frame, so every set-up has run.
    void start() {
        load();
        frame();
    }
    void frame(float seconds = kFrame) { engine->frame(seconds); }
    void frames(int n, float seconds = kFrame) {
        for (int i = 0; i < n; ++i) frame(seconds);
    }

    tovrel::Rigidbody& body() { return *sphereObject->getComponent<tovrel::Rigidbody>(); }
    tovrel::MeshRenderer& ball() { return *sphereObject->child(0)->getComponent<tovrel::MeshRenderer>(); }
    // What the ball shows now, without making it a copy of its own.
    const tovrel::Material& shownBall() { return *ball().sharedMaterial; }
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
    int playing(const tovrel::AudioClipPtr& clip) const {
        int n = 0;
        for (int i = 1; i <= 3; ++i) {
            tovrel::AudioSource* s = sphere->audioSource(i);
            if (s && s->isPlaying() && s->clip == clip) ++n;
        }
        return n;
    }
    void stopVoices() {
        for (int i = 1; i <= 3; ++i)
            if (tovrel::AudioSource* s = sphere->audioSource(i)) s->stop();
    }

    // A static box on the default layer.
    tovrel::Object& addBox(const std::string& name, tovrel::Vec3 center, tovrel::Vec3 size,
                           const std::string& tag = "Untagged", const std::string& materialName = "") {
        tovrel::Object& o = engine->createObject(name);
        o.tag = tag;
        o.transform().setPosition(center);
        o.addComponent<tovrel::BoxCollider>().size = size;
        if (!materialName.empty())
            o.addComponent<tovrel::MeshRenderer>().sharedMaterial = std::make_shared<tovrel::Material>(materialName);
        return o;
    }

    SceneOptions opts;
    std::optional<tovrel::PreferenceStore::ScopedGlobal> store;
    std::shared_ptr<tovrel::RecordingHaptics> haptics;
    std::unique_ptr<tovrel::Engine> engine;
    tovrel::ScriptedInput* input = nullptr;
    tovrel::PhysicsWorld* physics = nullptr;
    tovrel::NullAudio* audio = nullptr;
    tovrel::NullRenderer* renderer = nullptr;
    tovrel::AudioClipPtr sizeSound, errorSound, hitSound, crashSound;
    std::shared_ptr<tovrel::Material> ballMaterial;  // the asset the ball starts with
    std::function<void(tovrel::Engine&)> extra;      // more objects, built with the scene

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
    void build(tovrel::Engine& e) {
        using namespace tovrel;
        hudObject = &e.createObject("HUD");
        hud = &hudObject->addComponent<GameUI>();
        Object& chrono = e.createObject("Chronometer", hudObject);
        chronometer = &chrono.addComponent<UiText>();
        Object& state = e.createObject("StateIndicator", hudObject);
        indicator = &state.addComponent<UiText>();
        pauseButton = &e.createObject("PauseButton", hudObject);
        playButton = &e.createObject("PlayButton", hudObject);
        playButton->setActive(false);
        pauseMenu = &e.createObject("PauseMenu", hudObject);
        pauseMenu->setActive(false);
        hintPrompt = &e.createObject("HintPrompt", hudObject);
        hintPrompt->setActive(false);
        hintPanel = &e.createObject("HintPanel", hudObject);
        hintPanel->setActive(false);

        Object& summaryObject = e.createObject("Summary");
        summary = &summaryObject.addComponent<GameSummary>();

        tapIndicator = &e.createObject("TapIndicator");
        tapImage = &tapIndicator->addComponent<UiImage>();
        tapImage->shape = "ring";
        tapImage->color = Color(1, 1, 1, 0);

        cameraObject = &e.createObject("Main Camera");
        shake = &cameraObject->addComponent<CameraShake>();

        sphereObject = &e.createObject("Sphere");
        sphereObject->layer = kSphereLayer;
        sphereObject->transform().setPosition(opts.spherePosition);
        Rigidbody& rb = sphereObject->addComponent<Rigidbody>();
        rb.useGravity = opts.sphereGravity;
        sphereObject->addComponent<SphereCollider>().radius = 0.5f;

        Object& ballObject = e.createObject("Ball", sphereObject);
        ballMaterial = std::make_shared<Material>("SphereMat", Color(0.2f, 0.6f, 1, 1));
        ballMaterial->setColor(Material::kEmissionColor, Color(0, 0.4302f, 1, 1));
        ballObject.addComponent<MeshRenderer>().sharedMaterial = ballMaterial;
        for (int i = 0; i < 8; ++i) {
            Object& t = e.createObject("Trail" + std::to_string(i), sphereObject);
            TrailRenderer& trail = t.addComponent<TrailRenderer>();
            trail.startWidth = opts.trailWidth * static_cast<float>(i + 1);
            trail.startColor = opts.trailColor;
            trail.endColor = Color(opts.trailColor.r, opts.trailColor.g, opts.trailColor.b, 0);
        }
        for (const char* name : {"ZGPulses", "PulsingGlow"}) {
            Object& p = e.createObject(name, sphereObject);
            p.addComponent<ParticleSystem>().shapeRadius = 0.5f;
            p.setActive(false);
        }
        Object& dustObject = e.createObject("ParticleSystem", sphereObject);
        ParticleSystem& dust = dustObject.addComponent<ParticleSystem>();
        dust.shapeRadius = opts.dustRadius;
        dust.emissionRate = 0;
        dust.playOnAwake = false;
        dust.looping = false;
        dust.startLifetime = 100;
        dust.maxParticles = 100000;
        dust.useColorOverLifetime = true;
        dust.colorOverLifetime =
            Gradient({{opts.trailColor, 0}, {Color(0.5f, 0.5f, 0.5f, 1), 1}}, {{1, 0}, {0.25f, 0.6f}, {0, 1}});
        Object& lightObject = e.createObject("MainPointLight", sphereObject);
        lightObject.addComponent<PointLight>();

        sphere = &sphereObject->addComponent<sphereControl>();
        sphere->gameSummary = &summaryObject;
        sphere->gameUI = hudObject;
        sphere->touchIndicator = tapIndicator;
        sphere->sizeChangeSound = sizeSound;
        sphere->maxOrMinSizeErrorSound = errorSound;
        sphere->hitSound = hitSound;
        sphere->hardImpactSound = crashSound;
        sphere->levelColor = opts.levelColor;

        hud->chronometerText = &chrono;
        hud->sphere = sphereObject;
        hud->pauseButton = pauseButton;
        hud->playButton = playButton;
        hud->pauseMenu = pauseMenu;
        hud->stateIndicator = &state;
        hud->hintPrompt = hintPrompt;
        hud->hintPanel = hintPanel;

        if (extra) extra(e);
    }
};

}  // namespace sphere_test
