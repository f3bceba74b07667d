#include "game/freeplay/ZGSwarm.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/math/Random.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Engine.h"
#include "engine/services/Log.h"
#include "game/core/sphereControl.h"
#include "game/core/LevelCatalogue.h"
#include "game/core/Templates.h"

using namespace tovrel;

namespace {

// The placement line is written for the start-up field only: one line per spawn would make the
// log grow for as long as the level runs.
constexpr int kLoggedPlacements = 9;

}  // namespace

void ZGSwarm::describe(Describer& d) {
    d.field("obstacle", obstacle);
    d.field("sphere", sphere);
    d.method("instantiateObstacle", this, &ZGSwarm::instantiateObstacle);
}

void ZGSwarm::onStart() {
    dropSelfCopyingTemplate(*this, obstacle, "obstacle");
    sphereControl::currentLevel = LevelCatalogue::freePlayLevelOfScene("ZGSwarm");
    run.bind(sphere.get());
    sphereBody = sphere ? sphere->getComponent<Rigidbody>() : nullptr;
    const Vec3 launch(LAUNCH_SPEED, 0, 0);
    if (sphereBody) sphereBody->setVelocity(launch);
    // A launch, not a knock: the sphere must not feel it as a crash.
    if (sphereControl* control = run.sphere()) control->lastVelocity = launch;

    if (!obstacle) {
        log::info("ZGSwarm has no obstacle template; the field stays empty");
        return;
    }
    // The first copy keeps the template's rigid body; every later one is a plain static block.
    Object& first = engine().instantiate(*obstacle);
    randomSizeAndPosition(first);
    obstacles.emplace_back(&first);

    Object& bare = engine().instantiate(*obstacle);
    if (auto* body = bare.getComponent<Rigidbody>()) engine().destroy(*body);
    obstacle = &bare;
    // Room for the field at the launch speed; a slower flight grows it in play.
    pool.fill(engine(), bare, POOLED_AT_START);

    instantiateObstacles(8);
    // Spread the first wave back towards the sphere.
    for (auto& o : obstacles)
        if (o) o->transform().translate(Vec3(static_cast<float>(Random::level().rangeInt(-90, -16)), 0, 0));

    invokeRepeating("instantiateObstacle", 0, SPAWN_INTERVAL);
}

void ZGSwarm::onFrame() {
    if (!spawnsStopped && run.ended()) {
        // Behind the summary the sphere drifts slowly on; new blocks would pile up around it.
        cancelInvoke();
        spawnsStopped = true;
    }
    if (!sphere) return;
    const Vec3 s = sphere->transform().position();
    gone.clear();
    for (auto& o : obstacles) {
        if (!o) continue;
        const Vec3 p = o->transform().position();
        if (p.x < s.x - REMOVE_BEHIND || std::abs(p.y - s.y) > REMOVE_VERTICAL) gone.push_back(o);
    }
    // Handles of obstacles destroyed from outside read empty; they leave the list too.
    obstacles.remove_if([&](const Handle<Object>& o) {
        return !o || std::find(gone.begin(), gone.end(), o) != gone.end();
    });
    for (auto& o : gone) remove(*o);
    gone.clear();
}

void ZGSwarm::remove(Object& o) { pool.giveBack(engine(), o); }

void ZGSwarm::instantiateObstacle() {
    if (!obstacle) return;
    Object& copy = pool.take(engine(), *obstacle);
    randomSizeAndPosition(copy);
    obstacles.emplace_back(&copy);
    destroyOldestBeyondCap();
}

void ZGSwarm::instantiateObstacles(int n) {
    for (int i = 0; i < n; ++i) instantiateObstacle();
}

void ZGSwarm::destroyOldestBeyondCap() {
    while (obstacles.size() > MAX_OBSTACLES) {
        if (Handle<Object> oldest = obstacles.front()) remove(*oldest);
        obstacles.pop_front();
    }
}

void ZGSwarm::randomSizeAndPosition(Object& input) {
    const Vec3 v = sphereBody ? sphereBody->velocity() : Vec3(0);
    if (placementsLogged < kLoggedPlacements) {
        ++placementsLogged;
        log::info("velocityz is: " + std::to_string(v.z));
    }
    const float speed = glm::length(v);
    const Vec3 d = speed > 0 ? v / speed : Vec3(0);
    const Vec3 base = (sphere ? sphere->transform().position() : Vec3(0)) + d * SPAWN_DISTANCE;
    // Falling or climbing fast, a block may land further back towards the sphere.
    const float back = -3 * std::abs(v.y);
    const float rx = Random::level().range(std::min(back, 100.0f), std::max(back, 100.0f));
    const float ry = Random::level().range(-100, 100);
    input.transform().setPosition(base + Vec3(rx, ry, 0));
    const float a = static_cast<float>(Random::level().rangeInt(1, 14));
    const float b = static_cast<float>(Random::level().rangeInt(1, 21));
    const float c = Random::level().range(0.9f, 1.1f);
    input.transform().localScale = Vec3(a, b, c);
}

