#pragma once
#include <vector>

#include "engine/math/Math.h"

namespace tovrel {
class Collider;
class Engine;
}  // namespace tovrel

// Tells when the sphere is stuck: its centre has stayed within 0.25 m for 4 s of play, nothing
// within 10 m of it has moved meanwhile (a moving piece may yet free it), and the scene declares
// no wait (the caller says when it does). A stuck sphere is shown the way out.
class StuckWatch {
public:
    static constexpr float STILL_RADIUS = 0.25f;   // metres
    static constexpr float STUCK_SECONDS = 4;      // seconds of game time
    static constexpr float NEARBY = 10;            // metres
    static constexpr float SAMPLE_SECONDS = 0.25f;  // how often the pieces nearby are looked at
    static constexpr float MOVED = 0.01f;           // metres (or, turned, the like) a piece must move to count

    StuckWatch();
    // One frame of play, input live. `waiting`: the scene declares a wait now. `own`: the sphere's
    // collider, which is no piece of the level.
    void update(tovrel::Engine& engine, const tovrel::Vec3& centre, float dt, bool waiting,
                const tovrel::Collider* own);
    void reset();
    bool stuck() const { return still_ >= STUCK_SECONDS; }
    float stillSeconds() const { return still_; }

private:
    struct Seen {
        const tovrel::Collider* collider;
        tovrel::Vec3 position;
        tovrel::Quat rotation;
    };
    // Looks at the colliders near `centre`; true when any moved, came or went since the last look.
    bool nearbyMoved(tovrel::Engine& engine, const tovrel::Vec3& centre, const tovrel::Collider* own);

    tovrel::Vec3 anchor_{0};
    bool anchored_ = false;
    float still_ = 0;
    float sinceSample_ = 0;
    std::vector<Seen> seen_, now_;
    std::vector<tovrel::Collider*> found_;
};
