#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

#include "engine/math/Math.h"
#include "engine/scene/Describe.h"
#include "engine/scene/Handle.h"

namespace tovrel {

class Object;
class Engine;
class Transform;
struct Contact;  // engine/physics
class Collider;  // engine/physics

// Every component type declares its name and how to make an empty one, so copies and files need no
// second list of types.
#define TOVREL_COMPONENT(Type)                                                                             \
public:                                                                                                    \
    static constexpr const char* kTypeName = #Type;                                                        \
    const char* typeName() const override { return kTypeName; }                                            \
    std::shared_ptr<::tovrel::Component> createEmpty() const override { return std::make_shared<Type>(); } \
    unsigned implementedHooks() const override {                                                           \
        if (typeid(*this) != typeid(Type)) return kAllFrameHooks;                                          \
        return frameHooksOf<decltype(&Type::onPhysicsStep), decltype(&Type::onFrame),                      \
                            decltype(&Type::onAfterFrame)>();                                              \
    }                                                                                                      \
                                                                                                           \
private:

class Component : public std::enable_shared_from_this<Component> {
public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    virtual const char* typeName() const = 0;
    virtual std::shared_ptr<Component> createEmpty() const = 0;
    // Lower values run first within each phase; equal values run in creation order.
    virtual int order() const { return 0; }
    // Fields and callable methods; see Describe.h.
    virtual void describe(Describer&) {}

    // The hooks of every frame that this type overrides (bits below); the engine calls no others.
    // TOVREL_COMPONENT works it out; a subclass without its own TOVREL_COMPONENT gets them all.
    static constexpr unsigned kPhysicsStepHook = 1, kFrameHook = 2, kAfterFrameHook = 4;
    static constexpr unsigned kAllFrameHooks = kPhysicsStepHook | kFrameHook | kAfterFrameHook;
    virtual unsigned implementedHooks() const { return kAllFrameHooks; }

    // Hooks, in the order of a frame (see Engine::frame).
    //
    // onCreate: once, when the component is attached (scene load, copy, addComponent) on an object
    // that is active through all its parents; on an inactive object it waits until the object
    // first becomes active, and never runs if that never happens. A scene's components are all
    // created, in creation order, before any of them starts.
    virtual void onCreate() {}
    // onStart: once, after onCreate, at the start of the first frame in which the component is
    // active and enabled: before that frame's physics steps, so its first onPhysicsStep and
    // contacts see a set-up component. Components created by another's onStart start in the same
    // frame.
    virtual void onStart() {}
    // Every physics step of a frame (none when game time stands still), before the world steps.
    virtual void onPhysicsStep() {}
    // Contacts and trigger entries arrive after each world step, never from inside the physics
    // library; destroying or moving objects from them is safe.
    virtual void onContact(const Contact&) {}
    virtual void onTriggerEnter(const Collider&) {}
    virtual void onFrame() {}
    // After every onFrame and the due delayed calls: cameras follow here.
    virtual void onAfterFrame() {}
    // onDestroy: once, when a destroy of the component or of an object above it is applied at the
    // end of the current phase, or when its scene is torn down; only for components that were
    // created. The object tree is being walked: destroy (deferred) what it owns, but create,
    // move or add nothing here.
    virtual void onDestroy() {}
    // A parked copy is made new again (Engine::renew): private state back to what a new component
    // starts with. The engine copies the described fields itself.
    virtual void onRenew() {}
    // The whole world was moved by `offset` (Engine::shiftWorld) after this frame's logic: move
    // whatever this component keeps in world coordinates outside its object's transform.
    virtual void onWorldShift(const Vec3& /*offset*/) {}

    Object& object() const { return *object_; }
    Object* objectPtr() const { return object_; }
    Transform& transform() const;
    Engine& engine() const;
    template <class T>
    T* getComponent() const;

    bool enabled = true;
    // Enabled and on an object that is active through all its parents.
    bool isActiveAndEnabled() const;

    // Delayed calls of this component's own described methods, in game time. A name that
    // describe() does not list breaks an engine rule at once (see Invariants.h) and is not
    // scheduled.
    void invoke(std::string_view method, float delay);
    void invokeRepeating(std::string_view method, float delay, float interval);
    void cancelInvoke();
    bool isInvoking() const;
    // Runs a described method now; false when the type has no method of that name.
    bool callMethod(std::string_view method);
    // Whether describe() lists a method of that name.
    bool describesMethod(std::string_view method);
    // The described method of that name, bound to this component.
    std::optional<BoundMethod> findMethod(std::string_view method);

    // A small number for the component's own (most derived) type, the same for every component of
    // that type; kNoTypeNumber until it is attached to an object.
    static constexpr size_t kNoTypeNumber = static_cast<size_t>(-1);
    size_t typeNumber() const { return typeNumber_; }

    bool created() const { return created_; }
    bool started() const { return started_; }
    bool destroyPending() const { return destroyPending_; }
    uint64_t sequence() const { return seq_; }

protected:
    // Member-pointer types name the class that declares a hook: Component's own means "not overridden".
    template <class PhysicsStep, class Frame, class AfterFrame>
    static constexpr unsigned frameHooksOf() {
        using Own = void (Component::*)();
        return (std::is_same_v<PhysicsStep, Own> ? 0u : kPhysicsStepHook) |
               (std::is_same_v<Frame, Own> ? 0u : kFrameHook) | (std::is_same_v<AfterFrame, Own> ? 0u : kAfterFrameHook);
    }

private:
    friend class Object;
    friend class Engine;
    Object* object_ = nullptr;
    uint64_t seq_ = 0;
    bool created_ = false;
    bool started_ = false;
    bool destroyPending_ = false;
    bool destroyRequested_ = false;  // Engine::destroy was called on this very component
    bool inDispatch_ = false;
    unsigned hooks_ = kAllFrameHooks;  // implementedHooks(), asked once when it joins the dispatch
    size_t typeNumber_ = kNoTypeNumber;
};

}  // namespace tovrel
