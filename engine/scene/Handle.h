#pragma once
#include <memory>
#include <type_traits>

#include "engine/scene/Invariants.h"

namespace tovrel {

class Object;
class Component;

// The untyped part of a weak handle; copying uses it to remap references without knowing T.
// Handles work with incomplete types, so two components may refer to each other.
class HandleBase {
public:
    // The target object, or the object of the target component; nullptr once destroyed.
    Object* targetObject() const { return p_.expired() ? nullptr : obj_; }
    Component* targetComponent() const { return p_.expired() ? nullptr : comp_; }
    bool isComponentHandle() const { return fromComponent_ != nullptr; }
    // Points an object handle at `obj`.
    void retargetObject(Object* obj);
    // Points a component handle at `c` (empty when c is not of the handle's type).
    void retargetComponent(Component* c);

protected:
    void set(std::shared_ptr<void> target, Object* obj, Component* comp, void* (*fromComponent)(Component*));

    std::weak_ptr<void> p_;  // aliases the typed target
    Object* obj_ = nullptr;
    Component* comp_ = nullptr;
    void* (*fromComponent_)(Component*) = nullptr;
};

// A weak reference to an object or component: reads as empty once its target is destroyed.
template <class T>
class Handle final : public HandleBase {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    // Explicit, so a raw pointer never turns into a handle unnoticed; assigning one is a reset.
    explicit Handle(T* raw) { reset(raw); }
    explicit Handle(T& raw) { reset(&raw); }
    Handle& operator=(T* raw) {
        reset(raw);
        return *this;
    }
    Handle& operator=(std::nullptr_t) {
        reset();
        return *this;
    }

    T* get() const { return static_cast<T*>(p_.lock().get()); }
    T* operator->() const { return checked(); }
    T& operator*() const { return *checked(); }
    explicit operator bool() const { return !p_.expired(); }
    bool operator==(const Handle& o) const { return get() == o.get(); }
    bool operator==(const T* o) const { return get() == o; }

    // Defined in Object.h, where T is complete at the call.
    void reset(T* raw = nullptr);

private:
    T* checked() const {
        T* p = get();
        TOVREL_DEBUG_CHECK(p,
                           "An empty handle was used: its target was destroyed or never set; test it first "
                           "(if (handle) ...) or use get(), which gives nullptr");
        return p;
    }
};

}  // namespace tovrel
