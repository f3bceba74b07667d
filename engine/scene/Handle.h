#pragma once
#include <memory>
#include <type_traits>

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
    Handle(T* raw) { reset(raw); }
    Handle(T& raw) { reset(&raw); }

    T* get() const { return static_cast<T*>(p_.lock().get()); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return !p_.expired(); }
    bool operator==(const Handle& o) const { return get() == o.get(); }
    bool operator==(const T* o) const { return get() == o; }

    // Defined in Object.h, where T is complete at the call.
    void reset(T* raw = nullptr);
};

}  // namespace tovrel
