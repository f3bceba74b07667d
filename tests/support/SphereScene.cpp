// The sphere test scene's set-up, compiled once for every test and benchmark that builds one.
#include "game/core/SphereScene.h"

namespace sphere_test {

// Sets up the engine with headless backends and registers the scene. The scene's objects, and
// members such as sphere and hud, are filled in only when the registered callback runs build.
SphereScene::SphereScene(SceneOptions options) : opts(std::move(options)) {
    tovrel::log::setStderr(false);
    store.emplace();
    haptics = tovrel::Haptics::record();
    engine = std::make_unique<tovrel::Engine>();
    const tovrel::HeadlessSystems systems = tovrel::installHeadlessBackends(
        *engine, {.screenWidth = kScreenW, .screenHeight = kScreenH, .physics = opts.physics});
    // input, audio and renderer come back as references and are stored by address, while physics
    // is copied as it is and follows the physics option.
    input = &systems.input;
    physics = systems.physics;
    audio = &systems.audio;
    renderer = &systems.renderer;

    sizeSound = tovrel::AudioClip::silent("sizeChange", 1.0f);
    errorSound = tovrel::AudioClip::silent("sizeError", 1.0f);
    hitSound = tovrel::AudioClip::silent("hit", 1.0f);
    crashSound = tovrel::AudioClip::silent("hardImpact", 1.0f);

    resetSharedState();

    // The callback captures this, so the fixture has to stay at the same address and outlive the
    // engine that holds the callback.
    engine->scenes().add(opts.sceneName, [this](tovrel::Engine& e, tovrel::Scene& s) {
        s.bounds = opts.bounds;
        build(e);
    });
}

// The engine goes first, while the haptics backend and the store that were set up before it still
// exist for anything its objects do on destruction. Logging to stderr, turned off in the
// constructor, comes back last.
SphereScene::~SphereScene() {
    engine.reset();
    tovrel::Haptics::setBackend(nullptr);
    store.reset();
    tovrel::log::setStderr(true);
}

// Counts the sources numbered 1 to 3 that are playing this clip now; the same clip on two of them
// gives 2. A missing source is skipped, but sphere itself must already be set by build.
int SphereScene::playing(const tovrel::AudioClipPtr& clip) const {
    int n = 0;
    for (int i = 1; i <= 3; ++i) {
        tovrel::AudioSource* s = sphere->audioSource(i);
        if (s && s->isPlaying() && s->clip == clip) ++n;
    }
    return n;
}

void SphereScene::stopVoices() {
    for (int i = 1; i <= 3; ++i)
        if (tovrel::AudioSource* s = sphere->audioSource(i)) s->stop();
}

// Makes a box with a collider and no Rigidbody. The size goes to the collider and the transform's
// scale is left alone. An empty materialName leaves out the renderer; otherwise each call makes
// its own Material, so two boxes with the same name do not share one.
tovrel::Object& SphereScene::addBox(const std::string& name, tovrel::Vec3 center, tovrel::Vec3 size,
                                    const std::string& tag, const std::string& materialName) {
    tovrel::Object& o = engine->createObject(name);
    o.tag = tag;
    o.transform().setPosition(center);
    o.addComponent<tovrel::BoxCollider>().size = size;
    if (!materialName.empty())
        o.addComponent<tovrel::MeshRenderer>().sharedMaterial = std::make_shared<tovrel::Material>(materialName);
    return o;
}

// Creates the HUD first because its children need it as parent, then the sphere with its children,
// and only then links the two, since each holds a reference to the other.
void SphereScene::build(tovrel::Engine& e) {
    using namespace tovrel;
    hudObject = &e.createObject("HUD");
    hud = &hudObject->addComponent<GameUI>();
    Object& chrono = e.createObject("Chronometer", hudObject);
    chronometer = &chrono.addComponent<UiText>();
    Object& state = e.createObject("StateIndicator", hudObject);
    indicator = &state.addComponent<UiText>();
    pauseButton = &e.createObject("PauseButton", hudObject);
    playButton = &e.createObject("PlayButton", hudObject);
    // Of the two buttons only the pause button starts active; the menu and hint objects below
    // start inactive too.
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
    // Alpha 0 keeps the ring invisible although its object is active.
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
    // Each trail is wider than the last: Trail0 starts at trailWidth and Trail7 at eight times
    // that. All fade to the same colour at alpha 0.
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
    // With a zero rate and no play on awake, the dust gives off no steady stream of its own.
    dust.emissionRate = 0;
    dust.playOnAwake = false;
    dust.looping = false;
    dust.startLifetime = 100;
    dust.maxParticles = 100000;
    dust.useColorOverLifetime = true;
    // The first list runs the colour from the trail colour to grey; the second drops alpha from 1
    // to 0.25 at 0.6 of the lifetime and to 0 at its end.
    dust.colorOverLifetime =
        Gradient({{opts.trailColor, 0}, {Color(0.5f, 0.5f, 0.5f, 1), 1}}, {{1, 0}, {0.25f, 0.6f}, {0, 1}});
    Object& lightObject = e.createObject("MainPointLight", sphereObject);
    lightObject.addComponent<PointLight>();

    // Added after the body, collider and child objects, so they are already there for it. Its
    // fields are filled in after addComponent returns, so code run inside that call cannot see
    // them yet.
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

    // Runs last, so a test's own additions can use or override everything built above.
    if (extra) extra(e);
}

}  // namespace sphere_test
