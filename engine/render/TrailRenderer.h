#pragma once
#include <cstddef>
#include <vector>

#include "engine/math/Math.h"
#include "engine/render/RenderRegistry.h"
#include "engine/scene/Component.h"

namespace tovrel {

struct TrailPoint {
    Vec3 position;
    float time = 0;  // game time when it was laid
};

// A trail's points, oldest first, in a ring that only grows to the trail's longest length: a trail
// that lives for hours lays and drops points in the same memory (a deque takes and frees a block
// every few dozen points).
class TrailPoints {
public:
    class const_iterator {
    public:
        const_iterator(const TrailPoints* points, std::size_t i) : points_(points), i_(i) {}
        const TrailPoint& operator*() const { return (*points_)[i_]; }
        const TrailPoint* operator->() const { return &(*points_)[i_]; }
        const_iterator& operator++() {
            ++i_;
            return *this;
        }
        bool operator==(const const_iterator& o) const { return i_ == o.i_; }
        bool operator!=(const const_iterator& o) const { return i_ != o.i_; }

    private:
        const TrailPoints* points_;
        std::size_t i_;
    };

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const TrailPoint& operator[](std::size_t i) const { return ring_[slot(i)]; }
    TrailPoint& operator[](std::size_t i) { return ring_[slot(i)]; }
    const TrailPoint& front() const { return (*this)[0]; }
    const TrailPoint& back() const { return (*this)[size_ - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size_}; }

    void push_back(const TrailPoint& p);
    // Room for n points without growing again.
    void reserve(std::size_t n);
    void pop_front() {
        first_ = slot(1);
        --size_;
    }
    void clear() { first_ = size_ = 0; }

private:
    std::size_t slot(std::size_t i) const {
        const std::size_t s = first_ + i;
        return s < ring_.size() ? s : s - ring_.size();
    }

    std::vector<TrailPoint> ring_;
    std::size_t first_ = 0;
    std::size_t size_ = 0;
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
    const TrailPoints& points() const { return points_; }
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
    TrailPoints points_;
    Vec3 head_{0, 0, 0};
    bool hasHead_ = false;
    detail::RenderListEntry<TrailRenderer> listed_;
};

}  // namespace tovrel
