#include "game/core/sphereControl.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Contact.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/PointLight.h"
#include "engine/render/TrailRenderer.h"
#include "engine/scene/Engine.h"
#include "engine/services/CameraShake.h"
#include "engine/services/Log.h"
#include "engine/ui/UiImage.h"
#include "game/flow/GameSummary.h"
#include "game/flow/GameUI.h"
#include "game/flow/HintHandler.h"
#include "game/levels/IntroLevelScript.h"
#include "game/persistence/Saver.h"

using namespace tovrel;

std::int32_t& sphereControl::currentLevel = sharedState.currentLevel;
bool& sphereControl::noGravity = sharedState.noGravity;
bool& sphereControl::ignoreInput = sharedState.ignoreInput;

namespace {

// The hue the scenes' sphere effects are drawn in; levels shift them from here to their colour.
constexpr Color kBaseColor{0, 0.4302f, 1, 1};
constexpr float kHitThreshold = 2;         // metres per second of change between two frames
constexpr float kHardCrashThreshold = 14;  // likewise
constexpr float kFallLimit = -150;         // metres
constexpr Vec3 kDefaultGravity{0, -9.81f, 0};

// The material a renderer shows (its own copy once it has been tinted).
std::shared_ptr<Material> shownMaterial(MeshRenderer* renderer) {
    if (!renderer) return nullptr;
    return renderer->sharedMaterial ? renderer->sharedMaterial : Materials::defaultMaterial();
}

bool nameContains(const std::shared_ptr<Material>& m, const char* marker) {
    return m && m->name.find(marker) != std::string::npos;
}

}  // namespace

ParticleSystem* sphereControl::DustParticleSystem() const { return dustParticleSystem.get(); }
AudioSource* sphereControl::audioSource(int index) const {
    switch (index) {
        case 1:
            return audioSource1.get();
        case 2:
            return audioSource2.get();
        case 3:
            return audioSource3.get();
        default:
            return nullptr;
    }
}
Rigidbody* sphereControl::rigidbody() const { return sphereRigidbody.get(); }

void sphereControl::describe(Describer& d) {
    d.field("gameSummary", gameSummary);
    d.field("gameUI", gameUI);
    d.field("touchIndicator", touchIndicator);
    d.field("hitSound", hitSound);
    d.field("hardImpactSound", hardImpactSound);
    d.field("sizeChangeSound", sizeChangeSound);
    d.field("maxOrMinSizeErrorSound", maxOrMinSizeErrorSound);
    d.field("levelColor", levelColor);
}

Object* sphereControl::sphereChild(const char* name) const {
    Object* child = object().find(name);
    if (!child) log::info(std::string("The sphere has no child named ") + name);
    return child;
}

MeshRenderer* sphereControl::ballRenderer() const {
    Object* ball = object().childCount() > 0 ? object().child(0) : nullptr;
    return ball ? ball->getComponent<MeshRenderer>() : nullptr;
}

// ---- life ----

void sphereControl::onCreate() { ignoreInput = false; }

void sphereControl::onStart() {
    if (gameUI) gameUIScript = gameUI->getComponent<GameUI>();
    sphereRigidbody = getComponent<Rigidbody>();
    sphereTransform = &transform();

    vibrationsEnabled = Saver::readVibrationsEnabled();

    const float hueDiff = rgbToHsv(levelColor).h - rgbToHsv(kBaseColor).h;

    for (int i = 0; i < 8; ++i) {
        const std::string name = "Trail" + std::to_string(i);
        Object* child = sphereChild(name.c_str());
        TrailRenderer* trail = child ? child->getComponent<TrailRenderer>() : nullptr;
        Trails[i] = trail;
        if (!trail) continue;
        TrailWidths[i] = trail->startWidth;
        trail->startColor = shiftHue(trail->startColor, hueDiff);
        trail->endColor = shiftHue(trail->endColor, hueDiff);
    }

    Object* pulses = sphereChild("ZGPulses");
    Object* glow = sphereChild("PulsingGlow");
    ZGPulse = pulses ? pulses->getComponent<ParticleSystem>() : nullptr;
    ZGPulseGlow = glow ? glow->getComponent<ParticleSystem>() : nullptr;
    if (noGravity) {
        if (pulses) pulses->setActive(true);
        if (glow) glow->setActive(true);
        if (sphereRigidbody) sphereRigidbody->useGravity = false;
    }

    if (MeshRenderer* ball = ballRenderer()) {
        Material& m = ball->material();
        m.setColor(Material::kEmissionColor, shiftHue(m.getColor(Material::kEmissionColor), hueDiff));
    }

    Object* dust = sphereChild("ParticleSystem");
    dustParticleSystem = dust ? dust->getComponent<ParticleSystem>() : nullptr;
    if (dustParticleSystem) {
        initialParticleEmitterSize = dustParticleSystem->shapeRadius;
        changeParticlesColor(hueDiff);
    }

    Object* light = sphereChild("MainPointLight");
    MainLight = light ? light->getComponent<PointLight>() : nullptr;

    animateSizeChange(sLevel, sLevel, 1);

    audioSource1 = &object().addComponent<AudioSource>();
    audioSource2 = &object().addComponent<AudioSource>();
    audioSource3 = &object().addComponent<AudioSource>();
    setSFXVolume(Saver::readSFXVolume());

    engine().time().timeScale = 1;

    if (gameUIScript) gameUIScript->setStateIndicator();
}

void sphereControl::onFrame() {
    detectHardCrash();
    animateParticlesAfterCrash();
    if (ignoreInput || (currentLevel == 0 && !IntroLevelScript::shrinkPromptDismissed)) return;
    detectUserInput();
    scalingLogic();
    detectOutOfBounds();
    animateActiveTapIndicators();
    if (noGravity) ZGPulseLogic();
}

void sphereControl::onPhysicsStep() { calculateForces(); }

// ---- input ----

Input* sphereControl::input() const {
    if (!inputSystem) inputSystem = engine().system<Input>();
    return inputSystem;
}

void sphereControl::detectUserInput() {
    Input* input = this->input();
    if (!input) return;
    const int W = input->screenWidth();
    const int H = input->screenHeight();
    if (input->touchCount() == 1 && input->touch(0).phase == TouchPhase::Began) {
        const Vec2 tap = input->touch(0).position;
        // The top fifth belongs to the HUD.
        if (tap.y < static_cast<float>(H - H / 5) && !tapOverlapsWithShowHint(tap)) {
            if (tap.x < static_cast<float>(W / 2)) {
                startTapAnimation(AnimType::Shrink, tap.x, tap.y);
                shrinkClicked();
            } else {
                startTapAnimation(AnimType::Grow, tap.x, tap.y);
                growClicked();
            }
        }
    }
    if (input->getKeyDown("up")) {
        startTapAnimation(AnimType::Grow, 45, 45);
        growClicked();
    } else if (input->getKeyDown("down")) {
        startTapAnimation(AnimType::Shrink, 45, 45);
        shrinkClicked();
    }
}

bool sphereControl::tapOverlapsWithShowHint(const Vec2& tap) const {
    if (!HintHandler::hintIsShowing) return false;
    Input* input = this->input();
    if (!input) return false;
    const int W = input->screenWidth();
    const int H = input->screenHeight();
    return tap.y < static_cast<float>(H / 5) && tap.x > static_cast<float>(W / 3) &&
           tap.x < static_cast<float>(W - W / 3);
}

// ---- forces ----

void sphereControl::calculateForces() {
    if (!noGravity) return;
    int effective = sLevel;
    if (scalingUp) {
        effective = sLevel + 1;
    } else if (scalingDown) {
        effective = sLevel - 1;
    }
    setForce(effective);
}

void sphereControl::setForce(int level) {
    if (sphereRigidbody) sphereRigidbody->addForce(getAccelForceForLevel(level), ForceMode::Acceleration);
}

Vec3 sphereControl::getAccelForceForLevel(int level) {
    PhysicsWorld* world = Engine::hasCurrent() ? PhysicsWorld::of(Engine::current()) : nullptr;
    const Vec3 gravity = world ? world->gravity() : kDefaultGravity;
    return gravity * (static_cast<float>(level - 2) * -0.4f);
}

// ---- size steps ----

void sphereControl::growClicked() {
    if (sLevel < MAX_SLEVEL) {
        if (scalingDown) return;
        playSoundEffect(sizeChangeSound);
        scalingUp = true;
        predictCollisionAfterExpansion();
        addJumpSpeed();
    } else if (sLevel == MAX_SLEVEL) {
        playSoundEffect(maxOrMinSizeErrorSound);
        if (gameUIScript) gameUIScript->blinkStateIndicator();
    }
}

void sphereControl::shrinkClicked() {
    if (sLevel >= 1) {
        if (scalingUp) return;
        playSoundEffect(sizeChangeSound);
        scalingDown = true;
    } else if (sLevel == 0) {
        playSoundEffect(maxOrMinSizeErrorSound);
        if (gameUIScript) gameUIScript->blinkStateIndicator();
    }
}

void sphereControl::scalingLogic() {
    if (scalingUp) {
        gradualScale(1);
    } else if (scalingDown) {
        gradualScale(-1);
    }
}

void sphereControl::gradualScale(int diff) {
    if (diff != 1 && diff != -1) {
        log::info("error with gradual scale val");
        return;
    }
    timeElapsed += engine().time().deltaTime();
    const float t = timeElapsed / animationDuration;
    animateSizeChange(sLevel, sLevel + diff, t);
    if (t >= 1) {
        sLevel += diff;
        if (gameUIScript) gameUIScript->setStateIndicator();
        scalingUp = false;
        scalingDown = false;
        timeElapsed = 0;
    }
}

void sphereControl::animateSizeChange(int levelFrom, int LevelTo, float t) {
    t = clamp01(t);
    const float from = static_cast<float>(levelFrom);
    const float to = static_cast<float>(LevelTo);
    const float scale = lerp(sizeForLevel(levelFrom), sizeForLevel(LevelTo), t);
    if (sphereTransform) sphereTransform->localScale = Vec3(scale);
    if (Trails[0]) Trails[0]->startWidth = lerp(TrailWidths[0] * (1 + from), TrailWidths[0] * (1 + to), t);
    if (MainLight) {
        MainLight->intensity = lerp(from + 2, to + 2, t);
        MainLight->range = lerp(2 * (from + 1) + 14, 2 * (to + 1) + 14, t);
    }
    if (dustParticleSystem)
        dustParticleSystem->shapeRadius =
            lerp(initialParticleEmitterSize * (1 + from), initialParticleEmitterSize * (1 + to), t);
    if (noGravity) {
        const float ring = lerp(pulseSizeForLevel(levelFrom), pulseSizeForLevel(LevelTo), t);
        if (ZGPulse) ZGPulse->transform().localScale = Vec3(ring);
        if (ZGPulseGlow) ZGPulseGlow->transform().localScale = Vec3(ring);
    }
}

void sphereControl::predictCollisionAfterExpansion() {
    const Vec3 p = transform().position();
    const float grownRadius = static_cast<float>(sLevel + 2) * 0.5f;
    PhysicsWorld* world = PhysicsWorld::of(engine());
    std::vector<Collider*> found;
    if (world) found = world->overlapSphere(p, grownRadius, 1);

    float smallest = 0;
    bool any = false;
    for (Collider* col : found) {
        // Held weakly: ending the level may deactivate or destroy objects along the way.
        Handle<Collider> guard(col);
        predictRedCollision(*col);
        if (!guard) continue;
        const Vec3 c = col->closestPoint(p);
        const float d = glm::length(c - p);
        if (!any || d < smallest) {
            smallest = d;
            jumpNormal = p - c;
            any = true;
        }
    }
    if (!any) {
        jumpNormal = Vec3(0);
        jumpStrength = 0;
        return;
    }
    jumpStrength = clamp01(static_cast<float>(sLevel + 1) * 0.5f - smallest + 1);
}

void sphereControl::addJumpSpeed() {
    if (!sphereRigidbody) return;
    const Vec3 v = sphereRigidbody->velocity();
    const float k = 1 - 0.23f * static_cast<float>(sLevel);
    const Vec3 push = jumpNormal * jumpStrength * JUMP_STRENGTH * k;
    const Vec3 away = v + push;
    const Vec3 towards = v - push;
    // Already moving away from the surface: half a push further. Otherwise the full push into it.
    // Rolling on a surface leaves only solver noise along its normal; that counts as moving along
    // it, so the same tap gives the same jump every time.
    const float normalLength = glm::length(jumpNormal);
    const float normalSpeed = normalLength > 0 ? glm::dot(v, jumpNormal) / normalLength : 0.0f;
    const bool movingAlong = std::abs(normalSpeed) < ALONG_SURFACE_SPEED;
    if (!movingAlong && glm::length(away) > glm::length(towards)) {
        sphereRigidbody->setVelocity(v + push * 0.5f);
    } else {
        sphereRigidbody->setVelocity(towards);
    }
}

// ---- contacts and knocks ----

void sphereControl::onContact(const Contact& contact) {
    if (ignoreInput) return;
    Object* other = contact.other.get();
    if (!other) return;
    const std::shared_ptr<Material> m = shownMaterial(other->getComponent<MeshRenderer>());
    if (other->tag == "RedTag") {
        touchedRed(nullptr);
    } else if (nameContains(m, "redMat")) {
        touchedRed(m);
    } else if (nameContains(m, "GoalMat")) {
        vibrateWithType(HapticType::Success);
        if (MeshRenderer* ball = ballRenderer()) ball->setMaterial(m);
        endLevel(true);
    }
}

void sphereControl::onTriggerEnter(const Collider& other) {
    if (!ignoreInput && other.object().tag == "RedTag") touchedRed(nullptr);
}

void sphereControl::predictRedCollision(Collider& col) {
    if (ignoreInput) return;
    const std::shared_ptr<Material> m = shownMaterial(col.object().getComponent<MeshRenderer>());
    if (col.object().tag == "RedTag" || nameContains(m, "redMat")) touchedRed(m);
}

void sphereControl::touchedRed(std::shared_ptr<Material> collMat) {
    if (MeshRenderer* ball = ballRenderer()) {
        if (collMat) {
            ball->setMaterial(std::move(collMat));
        } else {
            ball->material().color = Color::red();
        }
    }
    vibrateWithType(HapticType::Failure);
    endLevel(false);
}

void sphereControl::detectOutOfBounds() {
    if (transform().position().y < kFallLimit && !isFreePlayLevel()) {
        if (MeshRenderer* ball = ballRenderer()) ball->material().color = Color::red();
        endLevel(false);
    }
}

void sphereControl::endLevel(bool completed) { endLevelWithScore(completed, GameUI::time, true); }

void sphereControl::endLevelWithDistance(bool completed, float distance) {
    endLevelWithScore(completed, distance, false);
}

void sphereControl::endLevelWithScore(bool completed, float score, bool scoreIsTime) {
    engine().time().timeScale = 0.05f;
    if (gameUI) gameUI->setActive(false);
    GameSummary* summary = gameSummary ? gameSummary->getComponent<GameSummary>() : nullptr;
    if (summary) {
        summary->showSummary(currentLevel, completed, score, scoreIsTime);
    } else {
        // Without a summary nobody would switch input off, and the level would end every frame.
        log::info("The level ended but the scene has no summary to show it");
        ignoreInput = true;
    }
}

void sphereControl::detectHardCrash() {
    const Vec3 v = sphereRigidbody ? sphereRigidbody->velocity() : Vec3(0);
    const Vec3 l = lastVelocity;
    const float d = std::max(std::abs(v.x - l.x), std::abs(v.y - l.y));
    if (d >= kHardCrashThreshold) {
        if (CameraShake* shake = CameraShake::instance()) shake->shakeOnce(d / 15, 0.5f, 0.1f, 0.2f);
        playSoundEffect(hardImpactSound);
        lastCrashIntensity = d;
        timeSinceCrash = 0;
        vibrateWithType(HapticType::MediumImpact);
    } else if (d >= kHitThreshold) {
        playSoundEffect(hitSound);
        vibrateWithType(HapticType::LightImpact);
    }
    lastVelocity = v;
}

void sphereControl::animateParticlesAfterCrash() {
    if (timeSinceCrash > PARTICLE_AFTER_CRASH_ANIMATION_LENGTH) return;
    timeSinceCrash += engine().time().deltaTime();
    const float f = clamp01(timeSinceCrash / PARTICLE_AFTER_CRASH_ANIMATION_LENGTH);
    const int count = static_cast<int>(lerp(lastCrashIntensity * 25, 0, f));
    if (dustParticleSystem && count > 0) dustParticleSystem->emit(count);
}

// ---- feedback ----

float sphereControl::normalizeHue(float input) {
    if (input >= 1) return input - 1;
    if (input < 0) return input + 1;
    return input;
}

Color sphereControl::shiftHue(const Color& input, float offset) {
    Hsv hsv = rgbToHsv(input);
    hsv.h = normalizeHue(hsv.h + offset);
    Color out = hsvToRgb(hsv);
    out.a = input.a;
    return out;
}

void sphereControl::changeParticlesColor(float hueDiff) {
    if (!dustParticleSystem) return;
    const Gradient& old = dustParticleSystem->colorOverLifetime;
    std::vector<GradientColorKey> keys = old.colorKeys();
    for (GradientColorKey& key : keys) key.color = shiftHue(key.color, hueDiff);
    dustParticleSystem->colorOverLifetime = Gradient(std::move(keys), old.alphaKeys());
}

void sphereControl::ZGPulseLogic() {
    if (!ZGPulse || !sphereRigidbody) return;
    const float spin = glm::length(sphereRigidbody->angularVelocity());
    ZGPulse->shapeRadius = std::max(0.23f - 0.045f * spin, 0.0f);
}

void sphereControl::startTapAnimation(AnimType type, float x, float y) {
    if (touchIndicator) {
        touchIndicator->transform().setPosition(Vec3(x, y, 0));
        touchIndicator->setActive(true);
    }
    activeIndicator.emplace(touchIndicator, GameUI::time, type);
}

void sphereControl::animateActiveTapIndicators() {
    if (!activeIndicator || !activeIndicator->indicator) return;
    const float now = GameUI::time;
    if (activeIndicator->animationStartTime + tapAnimLength + 0.1f < now) return;
    const float f = clamp01((now - activeIndicator->animationStartTime) / tapAnimLength);
    const float scale = activeIndicator->type == AnimType::Grow ? lerp(1, 2, f) : lerp(2, 1, f);
    activeIndicator->indicator->transform().localScale = Vec3(scale);
    if (UiImage* image = activeIndicator->imageComponent.get()) image->color.a = lerp(0.25f, 0, f);
}

void sphereControl::playSoundEffect(const AudioClipPtr& soundEffect) {
    for (AudioSource* source : {audioSource1.get(), audioSource2.get(), audioSource3.get()}) {
        if (source && !source->isPlaying()) {
            source->clip = soundEffect;
            source->play();
            return;
        }
    }
    if (AudioSource* first = audioSource1.get()) {
        first->stop();
        first->clip = soundEffect;
        first->play();
    }
}

void sphereControl::setSFXVolume(float input) {
    for (AudioSource* source : {audioSource1.get(), audioSource2.get(), audioSource3.get()})
        if (source) source->volume = input * VOL_SFX_MULTI;
}

void sphereControl::vibrateWithType(HapticType type) {
    if (vibrationsEnabled) Haptics::play(type);
}
