/*
 * Lays and ages the points of the ribbon behind a moving object. After a frame, sample() drops
 * expired points from the front of a ring buffer and adds a new one at the back once the object
 * has moved far enough. Points store when they were laid, so age, width and colour are worked out
 * from the time passed in.
 */
#include "engine/render/TrailRenderer.h"

#include <algorithm>

#include "engine/render/RenderSystem.h"
#include "engine/scene/Engine.h"

namespace tovrel {

void TrailRenderer::clear() {
    points_.clear();
    hasHead_ = false;
}

float TrailRenderer::ageFraction(const TrailPoint& p, float now) const {
    // With time 0.5, a point laid at 10.0 is 0.4 of the way through its life at 10.2. A zero time
    // counts as fully aged and avoids the division.
    return time > 0 ? clamp01((now - p.time) / time) : 1.0f;
}

float TrailRenderer::widthAt(float f) const { return lerp(startWidth, endWidth, f); }
Color TrailRenderer::colorAt(float f) const { return lerp(startColor, endColor, f); }

void TrailPoints::reserve(std::size_t n) {
    if (n <= ring_.size()) return;
    // Unrolled into the larger ring, oldest first.
    std::vector<TrailPoint> larger;
    larger.reserve(n);
    for (std::size_t i = 0; i < size_; ++i) larger.push_back((*this)[i]);
    // slot() wraps at ring_.size(), so the spare room must be real elements, not just capacity.
    larger.resize(n);
    ring_ = std::move(larger);
    first_ = 0;
}

void TrailPoints::push_back(const TrailPoint& p) {
    // In a full ring slot(size_) is the oldest point, so growing comes first.
    if (size_ == ring_.size()) reserve(ring_.empty() ? 16 : ring_.size() * 2);
    ring_[slot(size_)] = p;
    ++size_;
}

void TrailRenderer::sample(const Vec3& worldPosition, float now) {
    while (!points_.empty() && (time <= 0 || now - points_.front().time >= time)) points_.pop_front();
    if (!emitting || time <= 0) {
        hasHead_ = false;
        return;
    }
    // Measured from the last laid point, not the last frame, so slow movement still adds up.
    if (points_.empty() || glm::length(worldPosition - points_.back().position) >= minVertexDistance)
        points_.push_back({worldPosition, now});
    head_ = worldPosition;
    hasHead_ = true;
}

void TrailRenderer::describe(Describer& d) {
    d.field("time", time, range(0, 1e6));
    d.field("startWidth", startWidth, range(0, 1e6));
    d.field("endWidth", endWidth, range(0, 1e6));
    d.field("startColor", startColor);
    d.field("endColor", endColor);
    d.field("minVertexDistance", minVertexDistance, range(0, 1e6));
    d.field("emitting", emitting);
    d.field("additive", additive);
}

void TrailRenderer::onCreate() {
    listed_.join(this, engine());
    // A point a frame at most: room for a trail's whole life at 60 frames a second from the start.
    constexpr float kFramesPerSecond = 60;
    constexpr float kMostPointsReserved = 2048;
    // A time of 0.5 reserves 32 points; trails beyond the cap grow in push_back().
    if (time > 0) points_.reserve(static_cast<std::size_t>(std::min(time * kFramesPerSecond + 2, kMostPointsReserved)));
}

// A trail is only ever drawn: a run that draws nothing lays no points.
void TrailRenderer::onAfterFrame() {
    if (RenderSystem::shown(engine())) sample(transform().position(), engine().time().time());
}

void TrailRenderer::onDestroy() { listed_.leave(); }

void TrailRenderer::onWorldShift(const Vec3& offset) {
    for (std::size_t i = 0; i < points_.size(); ++i) points_[i].position += offset;
    head_ += offset;
}

}  // namespace tovrel
