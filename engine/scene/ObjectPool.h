#pragma once
#include <cstddef>
#include <memory>
#include <vector>

#include "engine/math/Math.h"

namespace tovrel {

class Engine;
class Object;

// Copies kept for a spawner that makes and removes copies all through play: it gives a copy back
// here instead of destroying it and takes one instead of instantiating, so a steady stream of
// spawns takes nothing from the heap once the pool has grown to the stream's width (in a level's
// first seconds). A copy taken is what Engine::instantiate would make of the original (see
// Engine::renew); one given back is destroyed as Engine::destroy does it, at the same moment,
// only kept. Handles to a kept copy do not read empty: its owner forgets them when it gives it back.
class ObjectPool {
public:
    Object& take(Engine& engine, const Object& original, const Vec3& position, const Quat& rotation);
    Object& take(Engine& engine, const Object& original);  // as instantiate(original)
    void giveBack(Engine& engine, Object& copy);
    // Makes `count` copies now and keeps them: for a spawner that may need many in one frame,
    // where copies given back in that very frame cannot be taken again yet.
    void fill(Engine& engine, const Object& original, std::size_t count);
    std::size_t kept() const { return kept_.size(); }

private:
    std::vector<std::shared_ptr<Object>> kept_;
};

}  // namespace tovrel
