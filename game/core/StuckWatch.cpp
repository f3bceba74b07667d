#include "game/core/StuckWatch.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Engine.h"

using namespace tovrel;

namespace {
// Room for the colliders around the sphere, so looking at them takes nothing from the heap.
constexpr size_t kNearbyRoom = 256;
}  // namespace

StuckWatch::StuckWatch() {
    seen_.reserve(kNearbyRoom);
    now_.reserve(kNearbyRoom);
    found_.reserve(kNearbyRoom);
}

void StuckWatch::reset() {
    anchored_ = false;
    still_ = 0;
    sinceSample_ = 0;
    seen_.clear();
}

void StuckWatch::update(Engine& engine, const Vec3& centre, float dt, bool waiting, const Collider* own) {
    if (waiting) {
        reset();
        return;
    }
    if (!anchored_ || glm::length(centre - anchor_) > STILL_RADIUS) {
        reset();
        anchored_ = true;
        anchor_ = centre;
        nearbyMoved(engine, centre, own);  // what stands around the new resting place
        return;
    }
    still_ += dt;
    sinceSample_ += dt;
    if (sinceSample_ < SAMPLE_SECONDS && !stuck()) return;
    sinceSample_ = 0;
    if (nearbyMoved(engine, centre, own)) {
        still_ = 0;
    }
}

bool StuckWatch::nearbyMoved(Engine& engine, const Vec3& centre, const Collider* own) {
    PhysicsWorld* world = PhysicsWorld::of(engine);
    if (!world) return false;
    // As stepped: a piece that moves moves in the steps, and a full query would bring the whole
    // world up to date first, many times a second while the sphere rolls.
    world->overlapSphereAsStepped(centre, NEARBY, found_, kAllLayers, QueryTriggers::Include);
    now_.clear();
    for (Collider* c : found_) {
        if (c == own || now_.size() == now_.capacity()) continue;
        const Transform& t = c->transform();
        now_.push_back({c, t.position(), t.rotation()});
    }
    std::sort(now_.begin(), now_.end(), [](const Seen& a, const Seen& b) { return a.collider < b.collider; });
    bool moved = now_.size() != seen_.size();
    for (size_t i = 0; !moved && i < now_.size(); ++i) {
        const Seen& a = now_[i];
        const Seen& b = seen_[i];
        // A body settling by a hair is no moving piece.
        moved = a.collider != b.collider || glm::length(a.position - b.position) > MOVED ||
                std::abs(glm::dot(a.rotation, b.rotation)) < 1 - MOVED * MOVED;
    }
    seen_.swap(now_);
    return moved;
}
