#pragma once
// Private to engine/ui: walks of the element tree that the UI system's files share.
#include "engine/scene/Object.h"

namespace tovrel::ui_detail {

inline bool usable(const Object& o) { return !o.destroyPending() && o.activeSelf(); }

template <class T, class Ok>
T* nearestUp(Object* o, Ok ok) {
    for (; o; o = o->parent())
        if (T* t = o->getComponent<T>(); t && t->enabled && ok(*t)) return t;
    return nullptr;
}

}  // namespace tovrel::ui_detail
