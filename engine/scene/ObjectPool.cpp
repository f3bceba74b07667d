#include "engine/scene/ObjectPool.h"

#include "engine/scene/Engine.h"

namespace tovrel {

namespace {
// The most recently given back first; one whose destroy is still pending (given back in this very
// phase) waits for a later take.
template <class Renew>
Object* renewKept(std::vector<std::shared_ptr<Object>>& kept, Renew&& renew) {
    for (std::size_t i = kept.size(); i-- > 0;) {
        if (Object* renewed = renew(*kept[i])) {
            kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(i));
            return renewed;
        }
    }
    return nullptr;
}
}  // namespace

Object& ObjectPool::take(Engine& engine, const Object& original, const Vec3& position, const Quat& rotation) {
    if (Object* o = renewKept(kept_, [&](Object& k) { return engine.renew(k, original, position, rotation); })) return *o;
    return engine.instantiate(original, position, rotation);
}

Object& ObjectPool::take(Engine& engine, const Object& original) {
    if (Object* o = renewKept(kept_, [&](Object& k) { return engine.renew(k, original); })) return *o;
    return engine.instantiate(original);
}

void ObjectPool::fill(Engine& engine, const Object& original, std::size_t count) {
    kept_.reserve(kept_.size() + count);
    for (std::size_t i = 0; i < count; ++i) giveBack(engine, engine.instantiate(original));
}

void ObjectPool::giveBack(Engine& engine, Object& copy) {
    if (copy.destroyPending() || copy.parent()) {
        // Already on its way out, or not a copy of ours: destroyed as ever.
        if (!copy.destroyPending()) engine.destroy(copy);
        return;
    }
    kept_.push_back(copy.shared_from_this());
    engine.destroy(copy);
}

}  // namespace tovrel
