#pragma once
// One description per component type: its fields and the methods delayed calls may name.
// The same description serves copying, loading from files and error messages.
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/scene/Handle.h"

namespace tovrel {

struct FieldOptions {
    double min = -std::numeric_limits<double>::infinity();
    double max = std::numeric_limits<double>::infinity();
    bool hasRange() const {
        return min != -std::numeric_limits<double>::infinity() || max != std::numeric_limits<double>::infinity();
    }
};
inline FieldOptions range(double lo, double hi) { return {lo, hi}; }

// How to copy and compare one field type, and where its handles are.
struct FieldType {
    std::type_index type;
    void (*copy)(void* dst, const void* src);
    bool (*equal)(const void* a, const void* b);
    // Calls fn on every handle the field holds (none for plain values).
    void (*forEachHandle)(void* field, const std::function<void(HandleBase&)>& fn);
    // For a single handle field: points it at `target` (for a component handle, at target's
    // component of the handle's type). Null for other fields.
    bool (*assignHandle)(void* field, Object* target);
    bool handleToComponent;
    bool holdsHandles;  // a handle or a list of them
};

namespace detail {
template <class T>
struct HandleWalker {
    static constexpr bool kHolds = false;
    static void walk(void*, const std::function<void(HandleBase&)>&) {}
};
template <class T>
struct HandleWalker<Handle<T>> {
    static constexpr bool kHolds = true;
    static void walk(void* f, const std::function<void(HandleBase&)>& fn) { fn(*static_cast<Handle<T>*>(f)); }
};
template <class T>
struct HandleWalker<std::vector<Handle<T>>> {
    static constexpr bool kHolds = true;
    static void walk(void* f, const std::function<void(HandleBase&)>& fn) {
        for (auto& h : *static_cast<std::vector<Handle<T>>*>(f)) fn(h);
    }
};
template <class T>
struct HandleAssign {
    static constexpr bool kIsHandle = false;
    static constexpr bool kToComponent = false;
    static constexpr bool (*kAssign)(void*, Object*) = nullptr;
};
template <class T>
struct HandleAssign<Handle<T>> {
    static constexpr bool kIsHandle = true;
    static constexpr bool kToComponent = !std::is_same_v<T, Object>;
    static bool assign(void* f, Object* target);  // defined in Object.h
    static constexpr bool (*kAssign)(void*, Object*) = &assign;
};
template <class T>
bool equalValues(const void* a, const void* b) {
    if constexpr (requires(const T& x, const T& y) { x == y; }) {
        return *static_cast<const T*>(a) == *static_cast<const T*>(b);
    } else {
        return true;
    }
}
}  // namespace detail

template <class T>
const FieldType* fieldTypeOf() {
    static const FieldType t{
        std::type_index(typeid(T)),
        [](void* d, const void* s) { *static_cast<T*>(d) = *static_cast<const T*>(s); },
        &detail::equalValues<T>,
        &detail::HandleWalker<T>::walk,
        detail::HandleAssign<T>::kAssign,
        detail::HandleAssign<T>::kToComponent,
        detail::HandleWalker<T>::kHolds,
    };
    return &t;
}

struct FieldRef {
    const char* key;
    void* ptr;
    const FieldType* type;
    FieldOptions options;
};

// A component's method bound to the component: small and copyable without the heap, so a
// delayed call can be looked up and run in a frame without allocating.
class BoundMethod {
public:
    template <class C>
    BoundMethod(C* self, void (C::*fn)()) : self_(self), call_(&callAs<C>) {
        static_assert(sizeof fn <= sizeof fn_);
        std::memcpy(fn_, &fn, sizeof fn);
    }
    void operator()() const { call_(self_, fn_); }

private:
    template <class C>
    static void callAs(void* self, const unsigned char* stored) {
        void (C::*fn)();
        std::memcpy(&fn, stored, sizeof fn);
        (static_cast<C*>(self)->*fn)();
    }
    void* self_;
    alignas(void*) unsigned char fn_[2 * sizeof(void*)];
    void (*call_)(void*, const unsigned char*);
};

class Describer {
public:
    virtual ~Describer() = default;

    template <class T>
    void field(const char* key, T& value, FieldOptions options = {}) {
        visitField(FieldRef{key, &value, fieldTypeOf<T>(), options});
    }
    // A method that delayed calls may name.
    template <class C>
    void method(const char* name, C* self, void (C::*fn)()) {
        if (wantsMethods()) visitMethod(name, BoundMethod(self, fn));
    }

    virtual void visitField(const FieldRef&) {}
    virtual bool wantsMethods() const { return false; }
    virtual void visitMethod(const char*, const BoundMethod&) {}
};

}  // namespace tovrel
