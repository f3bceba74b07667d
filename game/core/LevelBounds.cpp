/*
 * Works out a level's box and hands it to the physics world; a declared box takes precedence and
 * gets no margin.
 */
#include "game/core/LevelBounds.h"

#include <algorithm>

#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Engine.h"

using namespace tovrel;

std::optional<Aabb> LevelBounds::of(Engine& engine) {
    std::optional<Aabb> box;
    if (const auto& declared = engine.scene().bounds) {
        box = Aabb{declared->min, declared->max};
    } else if (PhysicsWorld* world = PhysicsWorld::of(engine)) {
        box = world->collidersBox();
        if (box) {
            box->min -= Vec3(MARGIN);
            box->max += Vec3(MARGIN);
        }
    }
    // This can only lower the bottom: a box starting at y = -30 is extended to -150, one starting
    // at -200 stays.
    if (box) box->min.y = std::min(box->min.y, FALL_LIMIT);
    return box;
}

std::optional<Aabb> LevelBounds::apply(Engine& engine) {
    std::optional<Aabb> box = of(engine);
    if (PhysicsWorld* world = PhysicsWorld::of(engine)) world->setBounds(box);
    return box;
}
