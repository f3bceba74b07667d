#pragma once
// Flies the swarm as a practised player would: looks a few seconds ahead and takes the size whose
// lift keeps the sphere clear of the blocks the longest, one tap at a time.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/physics/Rigidbody.h"
#include "game/core/sphereControl.h"
#include "game/freeplay/ZGSwarm.h"

namespace freeplay_test {

// -1 shrink, +1 grow, 0 nothing.
inline int swarmPilot(const ZGSwarm& swarm, const sphereControl& sphere) {
    const tovrel::Rigidbody* body = sphere.rigidbody();
    if (!body || sphere.isScalingUp() || sphere.isScalingDown()) return 0;
    struct Box {
        tovrel::Vec3 lo, hi;
    };
    std::vector<Box> boxes;
    const tovrel::Vec3 p = sphere.transform().position();
    for (const auto& o : swarm.liveObstacles()) {
        if (!o) continue;
        // The red block may fill only part of the random size.
        const tovrel::Object& block = o->childCount() > 0 ? *o->child(0) : *o;
        const tovrel::Vec3 c = block.transform().position();
        const tovrel::Vec3 h = block.transform().lossyScale() * 0.5f;
        if (c.x + h.x < p.x - 3 || c.x - h.x > p.x + 90) continue;
        boxes.push_back({c - h, c + h});
    }
    const tovrel::Vec3 v = body->velocity();
    const int now = sphere.SLevel();
    float bestScore = -1e9f;
    int best = 0;
    // Every size is a few taps away; each tap takes a tenth of a second.
    for (int size = 0; size <= sphereControl::MAX_SLEVEL; ++size) {
        const float delay = 0.15f * static_cast<float>(std::abs(size - now));
        const float r = sphereControl::sizeForLevel(std::max(size, now)) * 0.5f + 0.5f;
        const tovrel::Vec3 a0 = sphereControl::getAccelForceForLevel(now);
        const tovrel::Vec3 a = sphereControl::getAccelForceForLevel(size);
        float clear = 4.0f;
        for (float t = 0.05f; t <= 4.0f; t += 0.05f) {
            const float t0 = std::min(t, delay), t1 = t - t0;
            const tovrel::Vec3 v1 = v + a0 * t0;
            const tovrel::Vec3 q = p + v * t0 + a0 * (0.5f * t0 * t0) + v1 * t1 + a * (0.5f * t1 * t1);
            const bool hit = std::any_of(boxes.begin(), boxes.end(), [&](const Box& b) {
                return q.x + r > b.lo.x && q.x - r < b.hi.x && q.y + r > b.lo.y && q.y - r < b.hi.y;
            });
            if (hit) {
                clear = t;
                break;
            }
        }
        // Clear the longest; then keep calm: slow vertical flight, the middle size, few taps.
        const float score = std::min(clear, 3.0f) * 10 - std::abs(v.y + a.y * 1.0f) * 0.5f -
                            static_cast<float>(std::abs(size - 2)) * 0.2f - static_cast<float>(std::abs(size - now)) * 0.3f;
        if (score > bestScore) {
            bestScore = score;
            best = size > now ? 1 : size < now ? -1 : 0;
        }
    }
    return best;
}

}  // namespace freeplay_test
