#pragma once
#include <memory>
#include <vector>

#include "engine/math/Math.h"
#include "engine/scene/Component.h"

namespace tovrel {

// Shakes the camera it sits on: each shake is a smooth noise offset of position and rotation that
// fades in, then out. The offset is applied after the camera's own controllers have moved it
// (late in the after-frame phase) and taken away again before they run in the next frame, so
// controllers always see and move the camera's own pose.
class CameraShake : public Component {
    TOVREL_COMPONENT(CameraShake)
public:
    // Metres of offset per unit of magnitude, per axis.
    Vec3 positionInfluence{0.15f, 0.15f, 0.15f};
    // Degrees of turn per unit of magnitude, per axis.
    Vec3 rotationInfluence{1, 1, 1};
    // Shakes follow game time when true, real time otherwise.
    bool useGameTime = false;

    // One shake: magnitude scales the offset; roughness is the noise's speed (about shakes per
    // second); it grows over fadeInTime and dies over fadeOutTime (seconds).
    void shakeOnce(float magnitude, float roughness, float fadeInTime, float fadeOutTime);
    // Ends every shake at once.
    void stopAll();
    int activeShakes() const { return static_cast<int>(shakes_.size()); }
    // The offset applied in the last frame (local space of the camera's parent).
    Vec3 currentPositionOffset() const { return appliedPos_; }
    Vec3 currentRotationOffset() const { return appliedRotEuler_; }

    // This engine's most recently created active shake component, or nullptr. Each engine keeps
    // its own, as it keeps its render lists: a shake asked for in one never moves another's camera.
    static CameraShake* instance(const Engine& engine);

    ~CameraShake() override;

    int order() const override { return 10000; }
    void describe(Describer& d) override;
    void onCreate() override;
    void onFrame() override;
    void onAfterFrame() override;
    void onDestroy() override;
    void onWorldShift(const Vec3& offset) override;

private:
    struct Shake {
        float magnitude = 0, roughness = 0, fadeIn = 0, fadeOut = 0;
        float age = 0;
        float noiseTime = 0;
        float fade = 0;  // 0 to 1
        bool fadingOut = false;
    };
    struct Shakers;
    void removeOffset();
    void leave();
    float nextNoiseStart();

    std::vector<Shake> shakes_;
    Vec3 appliedPos_{0, 0, 0};
    Vec3 appliedRotEuler_{0, 0, 0};
    Quat appliedRot_{1, 0, 0, 0};
    Vec3 basePosition_{0, 0, 0};  // the pose the controllers left, restored exactly
    Quat baseRotation_{1, 0, 0, 0};
    Vec3 leftPosition_{0, 0, 0};  // the local pose as we left it, to see whether others moved it
    Quat leftRotation_{1, 0, 0, 0};
    bool applied_ = false;
    float seedOffset_ = 0;
    std::weak_ptr<Shakers> shakers_;  // this engine's list, which this one joins at its creation
};

}  // namespace tovrel
