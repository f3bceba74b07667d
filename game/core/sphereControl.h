#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/math/Math.h"
#include "engine/physics/Collider.h"
#include "engine/scene/Component.h"
#include "engine/services/Haptics.h"
#include "game/core/SimpleTapIndicatorAnimationWrapper.h"
#include "game/persistence/LevelStats.h"
#include "game/persistence/SharedState.h"
#include "game/core/StuckWatch.h"

namespace tovrel {
class AudioSource;
class Input;
class Collider;
class Material;
class ParticleSystem;
class PointLight;
class Rigidbody;
class TrailRenderer;
class MeshRenderer;
class Transform;
}  // namespace tovrel
class SizeReader;

// The player's sphere: taps grow or shrink it by one size step, zero-gravity levels lift it by
// its size, red fails the level and the goal completes it; glow, trails, dust, sound and haptics
// give feedback.
//
// Expects on its object a Rigidbody and a SphereCollider of radius 0.5 outside the default layer,
// and the children: index 0 the ball (a MeshRenderer whose material has "_EmissionColor"),
// "Trail0".."Trail7", "ZGPulses" and "PulsingGlow" (inactive), "ParticleSystem", "MainPointLight".
//
// One class, implemented by concern: sphereControl.cpp (set-up and frame loop),
// sphereControlInput.cpp, sphereControlSizeSteps.cpp (with the jump and the zero-gravity lift),
// sphereControlContacts.cpp (with the level's end) and sphereControlFeedback.cpp.
class sphereControl : public tovrel::Component {
    TOVREL_COMPONENT(sphereControl)
public:
    using AnimType = SimpleTapIndicatorAnimationWrapper::AnimType;

    // Scene references.
    tovrel::Handle<tovrel::Object> gameSummary;     // carries GameSummary, which reads the level's end
    tovrel::Handle<tovrel::Object> gameUI;          // the HUD root, carries GameUI; hidden at the end
    tovrel::Handle<tovrel::Object> touchIndicator;  // the tap ring, a UI image on the overlay

    // Level identity and play state shared by the whole scene; they outlive scene loads. Who
    // writes and reads them: game/persistence/SharedState.h.
    static std::int32_t& currentLevel;
    static bool& noGravity;
    static bool& ignoreInput;

    tovrel::AudioClipPtr hitSound;
    tovrel::AudioClipPtr hardImpactSound;
    tovrel::AudioClipPtr sizeChangeSound;
    tovrel::AudioClipPtr maxOrMinSizeErrorSound;

    static constexpr int MAX_SLEVEL = 4;
    static constexpr int START_SLEVEL = 2;  // every level starts at this size step
    static constexpr float JUMP_STRENGTH = 22;
    // Speed along the surface normal (m/s) below which a growth counts the sphere as rolling along it.
    static constexpr float ALONG_SURFACE_SPEED = 0.05f;
    static constexpr float PARTICLE_AFTER_CRASH_ANIMATION_LENGTH = 0.12f;  // seconds
    // Seconds of game time after a felt hard crash in which another one is not felt again.
    static constexpr double HARD_CRASH_COOLDOWN = 0.2;
    static constexpr float VOL_SFX_MULTI = 0.8f;

    // The level's colour; the sphere's effects are hue-shifted towards it.
    tovrel::Color levelColor{0, 0.4302f, 1, 1};
    // The body's velocity as seen in the previous frame. Whoever sets the velocity directly sets
    // this too, so the change is not felt as a crash.
    tovrel::Vec3 lastVelocity{0, 0, 0};

    // Properties.
    int SLevel() const { return sLevel; }
    void SLevel(int value) { sLevel = value; }
    bool VibrationsEnabled() const { return vibrationsEnabled; }
    void VibrationsEnabled(bool on) { vibrationsEnabled = on; }
    tovrel::ParticleSystem* DustParticleSystem() const;

    // Level outcomes.
    void endLevel(bool completed);
    void endLevelWithDistance(bool completed, float distance);
    bool isFreePlayLevel() const { return !isNumberedLevel(currentLevel); }

    // Input.
    void detectUserInput();
    bool tapOverlapsWithShowHint(const tovrel::Vec2& tap) const;

    // Forces.
    void calculateForces();
    void setForce(int level);
    // The size step whose lift the sphere feels: during a size step already the step's target.
    int liftLevel() const;
    // World gravity times (level - 2) * -0.4: size 2 floats, smaller sinks, larger rises.
    static tovrel::Vec3 getAccelForceForLevel(int level);

    // Size steps.
    void growClicked();
    void shrinkClicked();
    void scalingLogic();
    void gradualScale(int diff);
    void animateSizeChange(int levelFrom, int LevelTo, float t);
    static float sizeForLevel(int level) { return static_cast<float>(level + 1); }
    static float pulseSizeForLevel(int level) { return static_cast<float>(level + 1) / 3.0f; }
    void predictCollisionAfterExpansion();
    void addJumpSpeed();

    // Contacts and knocks.
    void predictRedCollision(tovrel::Collider& col);
    void touchedRed(std::shared_ptr<tovrel::Material> collMat);
    void detectOutOfBounds();
    void detectHardCrash();
    void animateParticlesAfterCrash();

    // Feedback.
    static tovrel::Color shiftHue(const tovrel::Color& input, float offset);
    static float normalizeHue(float input);
    void changeParticlesColor(float hueDiff);
    void ZGPulseLogic();
    void startTapAnimation(AnimType type, float x, float y);
    void animateActiveTapIndicators();
    void playSoundEffect(const tovrel::AudioClipPtr& soundEffect);
    void setSFXVolume(float input);
    void vibrateWithType(tovrel::HapticType type);

    // Stuck: at rest with input live, nothing moving nearby and no wait declared (StuckWatch). The
    // HUD shows the way out then.
    bool isStuck() const;
    // The scene declares a wait now: the tutorial holds input, or nobody has tapped yet in a
    // zero-gravity level, whose sphere floats still until then.
    bool isWaiting() const;

    // Read-only views of the running state.
    bool isScalingUp() const { return scalingUp; }
    bool isScalingDown() const { return scalingDown; }
    float getTimeElapsed() const { return timeElapsed; }
    const tovrel::Vec3& getJumpNormal() const { return jumpNormal; }
    float getJumpStrength() const { return jumpStrength; }
    float getLastCrashIntensity() const { return lastCrashIntensity; }
    float getTimeSinceCrash() const { return timeSinceCrash; }
    const std::optional<SimpleTapIndicatorAnimationWrapper>& getActiveIndicator() const { return activeIndicator; }
    float getTapAnimLength() const { return tapAnimLength; }
    float getAnimationDuration() const { return animationDuration; }
    tovrel::AudioSource* audioSource(int index) const;  // 1 to 3
    tovrel::Rigidbody* rigidbody() const;

    void describe(tovrel::Describer& d) override;
    void onCreate() override;
    void onStart() override;
    void onFrame() override;
    void onPhysicsStep() override;
    void onContact(const tovrel::Contact& contact) override;
    void onTriggerEnter(const tovrel::Collider& other) override;

private:
    void endLevelWithScore(bool completed, float score, bool scoreIsTime);
    tovrel::MeshRenderer* ballRenderer() const;
    tovrel::Object* sphereChild(const char* name) const;
    tovrel::Input* input() const;

    std::optional<SimpleTapIndicatorAnimationWrapper> activeIndicator;
    // The HUD on `gameUI`, which shows the size.
    SizeReader* sizeReader() const;

    bool scalingUp = false;
    bool scalingDown = false;
    float timeElapsed = 0;  // seconds into the size step under way
    int sLevel = START_SLEVEL;

    std::array<tovrel::Handle<tovrel::TrailRenderer>, 8> Trails;
    std::array<float, 8> TrailWidths{};
    tovrel::Handle<tovrel::ParticleSystem> ZGPulse;
    tovrel::Handle<tovrel::ParticleSystem> ZGPulseGlow;
    tovrel::Handle<tovrel::PointLight> MainLight;
    tovrel::Handle<tovrel::Rigidbody> sphereRigidbody;
    tovrel::Transform* sphereTransform = nullptr;
    mutable tovrel::Input* inputSystem = nullptr;  // the engine's, which outlives every scene

    tovrel::Handle<tovrel::AudioSource> audioSource1;
    tovrel::Handle<tovrel::AudioSource> audioSource2;
    tovrel::Handle<tovrel::AudioSource> audioSource3;

    tovrel::Handle<tovrel::ParticleSystem> dustParticleSystem;
    float initialParticleEmitterSize = 0;
    std::vector<tovrel::Collider*> grownOverlaps_;  // a grow's probe, its storage kept
    bool vibrationsEnabled = true;

    float lastCrashIntensity = 0;
    float timeSinceCrash = 0;        // seconds since the last hard crash
    // Game time of the last hard crash that was felt: a growth's jump and its landing come within
    // a few frames and are one knock, felt once.
    double lastFeltCrashAt_ = -1e9;
    float tapAnimLength = 0.18f;     // seconds
    float animationDuration = 0.1f;  // seconds of one size step
    tovrel::Vec3 jumpNormal{0, 0, 0};
    std::optional<tovrel::Aabb> levelBounds;  // a numbered level's; leaving them fails
    StuckWatch stuckWatch;
    bool sizeChanged = false;  // a size step has begun since the start
    std::optional<tovrel::Vec3> redContactPoint;  // where the red contact of this physics step touched
    float jumpStrength = 0;  // 0 to 1
};
