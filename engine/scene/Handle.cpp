/*
 * Points untyped weak handles at new targets: both retarget calls go through set, and the stored
 * converter decides which of them applies to a handle.
 */
#include "engine/scene/Handle.h"

#include "engine/scene/Object.h"

namespace tovrel {

void HandleBase::set(std::shared_ptr<void> target, Object* obj, Component* comp, void* (*fromComponent)(Component*)) {
    p_ = target;
    obj_ = target ? obj : nullptr;
    comp_ = target ? comp : nullptr;
    fromComponent_ = fromComponent;
}

void HandleBase::retargetObject(Object* obj) {
    if (isComponentHandle()) return;
    if (!obj) {
        set(nullptr, nullptr, nullptr, nullptr);
        return;
    }
    set(std::shared_ptr<void>(obj->shared_from_this(), obj), obj, nullptr, nullptr);
}

void HandleBase::retargetComponent(Component* c) {
    if (!isComponentHandle()) return;
    void* typed = c ? fromComponent_(c) : nullptr;
    if (!typed) {
        // The converter stays in place, so an emptied handle is still a component handle and a
        // later retargetComponent works.
        p_.reset();
        obj_ = nullptr;
        comp_ = nullptr;
        return;
    }
    set(std::shared_ptr<void>(c->shared_from_this(), typed), c->objectPtr(), c, fromComponent_);
}

}  // namespace tovrel
