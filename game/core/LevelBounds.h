#pragma once
#include <optional>

#include "engine/math/Math.h"
#include "engine/physics/Collider.h"

namespace tovrel {
class Engine;
}

// Where a numbered level's play stays: the box the scene declares as its `bounds`, else the box
// around every collider at load widened on every side; its bottom never lies above the fall limit.
// A sphere whose centre leaves it fails as a fall does; any other body leaving it is taken out of
// the physics world.
class LevelBounds {
public:
    static constexpr float MARGIN = 20;         // metres around the colliders
    static constexpr float FALL_LIMIT = -150;   // metres; the bottom face lies at or below it

    // Nothing without a physics world or colliders and no declared box.
    static std::optional<tovrel::Aabb> of(tovrel::Engine& engine);
    // Sets them on the physics world too, which then takes out the bodies that leave them.
    static std::optional<tovrel::Aabb> apply(tovrel::Engine& engine);
};
