#pragma once
#include <cstddef>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "engine/scene/ObjectPool.h"
#include "engine/scene/Ring.h"
#include "game/freeplay/FreePlayRun.h"

namespace tovrel {
class Rigidbody;
}

// The "ZGSwarm" free-play level: the sphere is launched at 15 m/s into a field of red blocks of
// random width and height, refilled about 160 m ahead along its flight and cleared behind it.
// The score is the time survived; a red contact ends the run.
class ZGSwarm : public tovrel::Component {
    TOVREL_COMPONENT(ZGSwarm)
public:
    // Most obstacles alive at once; the oldest goes first. At the launch speed some 40 to 60 are
    // alive, so the cap only bites once the sphere has slowed or stopped.
    static constexpr std::size_t MAX_OBSTACLES = 200;
    static constexpr std::size_t POOLED_AT_START = 64;  // blocks made before play, for the field
    static constexpr float LAUNCH_SPEED = 15;          // metres per second along +x
    static constexpr float SPAWN_INTERVAL = 0.32f;     // seconds of game time
    static constexpr float SPAWN_DISTANCE = 160;       // metres ahead along the flight
    static constexpr float REMOVE_BEHIND = 30;         // metres behind the sphere along x
    static constexpr float REMOVE_VERTICAL = 300;      // metres above or below the sphere

    // Template of one obstacle; replaced at the start by a copy of itself without a rigid body.
    tovrel::Handle<tovrel::Object> obstacle;
    tovrel::Handle<tovrel::Object> sphere;  // carries the Rigidbody and sphereControl

    // Live obstacles, oldest first.
    const tovrel::Ring<tovrel::Handle<tovrel::Object>>& liveObstacles() const { return obstacles; }

    void instantiateObstacle();
    void instantiateObstacles(int n);
    // Places `input` in the box ahead of the sphere along its flight and gives it a random size.
    void randomSizeAndPosition(tovrel::Object& input);

    void describe(tovrel::Describer& d) override;
    void onStart() override;
    void onFrame() override;

private:
    void destroyOldestBeyondCap();

    void remove(tovrel::Object& o);

    tovrel::Ring<tovrel::Handle<tovrel::Object>> obstacles;
    tovrel::ObjectPool pool;                   // obstacles cleared away, for new ones
    std::vector<tovrel::Handle<tovrel::Object>> gone;  // this frame's, kept with its storage
    tovrel::Handle<tovrel::Rigidbody> sphereBody;
    FreePlayRun run;
    int placementsLogged = 0;
    bool spawnsStopped = false;
};
