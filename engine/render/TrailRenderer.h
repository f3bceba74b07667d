#pragma once
#include <deque>

#include "engine/math/Math.h"
#include "engine/render/RenderRegistry.h"
#include "engine/scene/Component.h"

namespace tovrel {

struct TrailPoint {
    Vec3 position;
    float time = 0;  // game time when it was laid
};

// A ribbon behind a moving object: points are laid on the CPU after every frame once the object has
// moved `minVertexDistance`, and each fades from the start width and colour to the end ones over
// `time` seconds of game time, then drops off.
class TrailRenderer : public Component {
    TOVREL_COMPONENT(TrailRenderer)
public:
    float time = 0.5f;        // seconds of game time a point lives
    float startWidth = 0.2f;  // metres
    float endWidth = 0.0f;    // metres
    Color startColor = Color::white();
    Color endColor{1, 1, 1, 0};
    float minVertexDistance = 0.1f;  // metres
    bool emitting = true;
    bool additive = true;  // glows over the scene instead of covering it

    // Removes every point.
    void clear();
    // Oldest first. The object's current position is the ribbon's head (see headPosition()).
    const std::deque<TrailPoint>& points() const { return points_; }
    Vec3 headPosition() const { return head_; }
    bool hasHead() const { return hasHead_; }
    // 0 for a point laid now, 1 at the end of its life.
    float ageFraction(const TrailPoint& p, float now) const;
    // Width and colour of a point at an age fraction.
    float widthAt(float ageFraction) const;
    Color colorAt(float ageFraction) const;

    // Lays and drops points for game time `now` (onAfterFrame calls it; tests may too).
    void sample(const Vec3& worldPosition, float now);

    void describe(Describer& d) override;
    void onCreate() override;
    void onAfterFrame() override;
    void onDestroy() override;
    void onWorldShift(const Vec3& offset) override;

private:
    std::deque<TrailPoint> points_;
    Vec3 head_{0, 0, 0};
    bool hasHead_ = false;
    detail::RenderListEntry<TrailRenderer> listed_;
};

}  // namespace tovrel
