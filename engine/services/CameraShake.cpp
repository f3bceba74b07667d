/*
 * Sums fading Perlin noise from the running shakes into one offset and lays it over the camera's
 * local pose. onAfterFrame ages the shakes, saves the pose it finds and adds the offset; the next
 * onFrame puts the saved pose back, so offsets never pile up. Components of one engine share a
 * list, used to find the newest one and to hand out noise starts.
 */
#include "engine/services/CameraShake.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/noise.hpp>
#include <vector>

#include "engine/scene/Engine.h"
#include "engine/scene/Object.h"

namespace tovrel {

// An engine's shake components in creation order, and how many noise starts it has handed out.
struct CameraShake::Shakers {
    std::vector<CameraShake*> live;
    int noiseStarts = 0;
};

CameraShake* CameraShake::instance(const Engine& engine) {
    const Shakers* shakers = engine.findModuleState<Shakers>();
    if (!shakers) return nullptr;
    const auto& v = shakers->live;
    // Newest first; when none is active the newest inactive one is returned, and null only when
    // the list is empty.
    for (auto it = v.rbegin(); it != v.rend(); ++it)
        if ((*it)->isActiveAndEnabled()) return *it;
    return v.empty() ? nullptr : v.back();
}

CameraShake::~CameraShake() { leave(); }

void CameraShake::leave() {
    // Runs from both onDestroy and the destructor: the reset makes the second call do nothing, and
    // the weak pointer allows for a list that is already gone.
    if (auto shakers = shakers_.lock()) std::erase(shakers->live, this);
    shakers_.reset();
}

// Each shake starts somewhere else in the noise, the same way on every run of the engine.
float CameraShake::nextNoiseStart() {
    auto shakers = shakers_.lock();
    if (!shakers) return 0;
    // The first start handed out is 13.7, the next 27.4; the remainder keeps the value below 13.7
    // * 997 however many shakes are made.
    return 13.7f * static_cast<float>(++shakers->noiseStarts % 997);
}

void CameraShake::describe(Describer& d) {
    d.field("positionInfluence", positionInfluence);
    d.field("rotationInfluence", rotationInfluence);
    d.field("useGameTime", useGameTime);
}

void CameraShake::onCreate() {
    auto shakers = engine().moduleState<Shakers>();
    shakers->live.push_back(this);
    shakers_ = shakers;
    seedOffset_ = nextNoiseStart();
    shakes_.reserve(8);  // a crash's shake takes no memory in play
}

void CameraShake::onDestroy() {
    removeOffset();
    leave();
}

void CameraShake::shakeOnce(float magnitude, float roughness, float fadeInTime, float fadeOutTime) {
    if (!std::isfinite(magnitude) || !std::isfinite(roughness) || magnitude <= 0) return;
    Shake s;
    s.magnitude = magnitude;
    s.roughness = std::max(roughness, 0.0f);
    s.fadeIn = std::max(fadeInTime, 0.0f);
    s.fadeOut = std::max(fadeOutTime, 0.0f);
    s.noiseTime = nextNoiseStart();
    if (s.fadeIn <= 0) {
        s.fade = 1;
        s.fadingOut = true;
    }
    shakes_.push_back(s);
}

void CameraShake::stopAll() { shakes_.clear(); }

void CameraShake::removeOffset() {
    if (!applied_ || !objectPtr()) return;
    applied_ = false;
    Transform& t = transform();
    // Someone else placed the camera since: their pose stands.
    if (t.localPosition != leftPosition_ || t.localRotation != leftRotation_) return;
    t.localPosition = basePosition_;
    t.localRotation = baseRotation_;
}

void CameraShake::onFrame() { removeOffset(); }

void CameraShake::onAfterFrame() {
    removeOffset();
    const Time& clock = engine().time();
    float dt = useGameTime ? clock.deltaTime() : clock.unscaledDeltaTime();
    Vec3 noise{0, 0, 0};
    for (auto& s : shakes_) {
        s.age += dt;
        if (!s.fadingOut) {
            // With fadeIn 0.5 and dt 0.125 each frame adds 0.25, so full strength comes on the
            // fourth frame and the fade-out starts on the fifth.
            s.fade += s.fadeIn > 0 ? dt / s.fadeIn : 1.0f;
            if (s.fade >= 1) {
                s.fade = 1;
                s.fadingOut = true;
            }
        } else {
            s.fade -= s.fadeOut > 0 ? dt / s.fadeOut : 1.0f;
        }
        s.noiseTime += dt * s.roughness;
        float amp = s.magnitude * std::max(s.fade, 0.0f);
        float t = s.noiseTime;
        noise += amp * Vec3(glm::perlin(Vec2(t, seedOffset_)), glm::perlin(Vec2(seedOffset_, t)),
                            glm::perlin(Vec2(t + 31.4f, t - 17.1f)));
    }
    // A shake still fading in may stand at 0 when dt is 0, so fade alone does not end it.
    std::erase_if(shakes_, [](const Shake& s) { return s.fadingOut && s.fade <= 0; });
    if (shakes_.empty()) {
        appliedPos_ = appliedRotEuler_ = Vec3(0);
        return;
    }
    appliedPos_ = noise * positionInfluence;
    appliedRotEuler_ = noise * rotationInfluence;
    appliedRot_ = quatFromEuler(appliedRotEuler_);
    Transform& tr = transform();
    basePosition_ = tr.localPosition;
    baseRotation_ = tr.localRotation;
    tr.localPosition += appliedPos_;
    tr.localRotation = tr.localRotation * appliedRot_;
    leftPosition_ = tr.localPosition;
    leftRotation_ = tr.localRotation;
    applied_ = true;
}

void CameraShake::onWorldShift(const Vec3& offset) {
    // The kept poses are local: only a camera at the root moved in its own parent's space.
    if (object().parent()) return;
    // Both poses move together, or removeOffset would take the shift for someone else's move and
    // leave the shake in the pose.
    basePosition_ += offset;
    leftPosition_ += offset;
}

}  // namespace tovrel
