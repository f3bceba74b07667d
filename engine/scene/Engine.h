#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Math.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneRegistry.h"
#include "engine/time/Time.h"

namespace tovrel {

class Engine;

namespace detail {
// A small number per type, handed out on the first use of that type, so a per-type look-up is an
// index into a vector instead of a hash of the type's name.
size_t nextTypeSlot();
template <class T>
size_t typeSlot() {
    static const size_t slot = nextTypeSlot();
    return slot;
}
}  // namespace detail

// A backend or world that takes part in the frame (input, physics, rendering, audio, UI).
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    // First in a frame: read input, poll devices.
    virtual void beginFrame(Engine&) {}
    // Once per physics step, after the components' steps: step the world, deliver events.
    virtual void physicsStep(Engine&, float /*stepSeconds*/) {}
    // Once a frame, after all of its physics steps (none included) and before the frame's logic.
    virtual void afterPhysics(Engine&) {}
    // After the frame's logic and deferred destroys.
    virtual void render(Engine&) {}
    // The active scene is about to be torn down (its objects are still there).
    virtual void sceneUnloading(Engine&) {}
    // A new scene was loaded and its components created.
    virtual void sceneLoaded(Engine&) {}
    // The active scene's objects were all moved by `offset` (Engine::shiftWorld).
    virtual void worldShifted(Engine&, const Vec3& /*offset*/) {}
};

// The generic runtime: objects, components, the frame, scenes and systems. One engine is current
// at a time; the game's class statics and services reach it through Engine::current().
class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& current();
    static bool hasCurrent();

    Time& time() { return time_; }
    SceneRegistry& scenes() { return registry_; }

    // Systems, one of each type, called in the order they were added.
    template <class S>
    S& addSystem(std::unique_ptr<S> s) {
        S& ref = *s;
        systemSlot(detail::typeSlot<S>()) = s.get();
        systems_.push_back(std::move(s));
        return ref;
    }
    template <class S>
    S* system() const {
        const size_t slot = detail::typeSlot<S>();
        return slot < systemsByType_.size() ? static_cast<S*>(systemsByType_[slot]) : nullptr;
    }
    // Registers an existing system under another type too (a backend under its interface).
    template <class Interface, class S>
    void aliasSystem(S& s) {
        systemSlot(detail::typeSlot<Interface>()) = static_cast<Interface*>(&s);
    }

    // Scenes.
    Scene& scene() { return *scene_; }
    const std::string& activeSceneName() const { return scene_->name(); }
    bool canLoadScene(const std::string& name) const { return registry_.canLoad(name); }
    // Replaces the active scene at the end of this frame. False (and a log line) for an unknown name.
    bool loadScene(const std::string& name);
    // Replaces the active scene now (start-up, tests). False when the scene is unknown or its
    // builder failed; the engine then stays in the scene it was in. By value, so that
    // `loadSceneNow(pendingSceneLoad())` survives the pending slot being cleared.
    bool loadSceneNow(std::string name);
    // Why the last scene load failed (its builder's error); empty after a load that succeeded.
    const std::string& lastLoadFailure() const { return lastLoadFailure_; }
    const std::string& pendingSceneLoad() const { return pendingLoad_; }
    // Starts an empty scene of this name (tests and tools).
    void resetScene(const std::string& name);

    // Objects. A new object joins the active scene (or the scene being built) as a root,
    // or becomes a child of `parent`.
    Object& createObject(const std::string& name, Object* parent = nullptr);
    // Copies `original` and its subtree with every described field; references that point inside
    // the subtree are remapped to the copies. The copy is placed at the world position and rotation.
    Object& instantiate(const Object& original, const Vec3& position, const Quat& rotation, Object* parent = nullptr);
    Object& instantiate(const Object& original, Object* parent = nullptr);
    // A destroyed root copy that its owner kept (see ObjectPool) made again what
    // instantiate(original, position, rotation) would make: the original's name, tag, layer,
    // active flags, local poses and every described field, references into the subtree remapped,
    // new creation numbers (it orders as a new copy does), onCreate and onStart again and no
    // delayed call pending; without describing the components again. nullptr when its destroy is
    // not applied yet or it does not have the original's objects and component types.
    Object* renew(Object& destroyed, const Object& original, const Vec3& position, const Quat& rotation);
    Object* renew(Object& destroyed, const Object& original);
    // Deferred to the end of the current phase.
    void destroy(Object& object);
    void destroy(Component& component);
    // Moves the object's root to the persistent root, which survives scene loads.
    void dontDestroyOnLoad(Object& object);
    Object* findWithTag(const std::string& tag) const;
    std::vector<Object*> findAllWithTag(const std::string& tag) const;
    // Root objects by name, in the active scene then the persistent root.
    Object* findRoot(const std::string& name) const;
    Object* findPath(const std::string& path) const;
    const std::vector<std::shared_ptr<Object>>& persistentRoots() const { return persistent_->roots(); }
    const Scene* persistentScene() const { return persistent_.get(); }

    // Moves the whole active scene by `offset` without any visible jump: every root object, the
    // physics bodies, and whatever components keep in world coordinates (onWorldShift). Endless
    // levels use it to stay near the origin, where single-precision positions are fine. Asked
    // during a frame, it happens once the frame's logic is done, before drawing; several asks in
    // one frame add up. Outside a frame it happens at once. Whole offsets keep nearby positions
    // exact.
    void shiftWorld(const Vec3& offset);
    // The sum of every shift applied in the active scene so far.
    Vec3 worldShiftTotal() const { return shiftTotal_; }

    // One frame with `unscaledSeconds` of real time.
    void frame(float unscaledSeconds);
    uint64_t frameCount() const { return frameCount_; }
    // Components in dispatch order (tests, tools).
    std::vector<Component*> dispatchList() const;

    // State that a module keeps for this engine without the engine knowing its type (the render
    // components' lists): made on first use, gone with the engine.
    template <class T>
    std::shared_ptr<T> moduleState() {
        const size_t slot = detail::typeSlot<T>();
        if (slot >= moduleStates_.size()) moduleStates_.resize(slot + 1);
        auto& state = moduleStates_[slot];
        if (!state) state = std::make_shared<T>();
        return std::static_pointer_cast<T>(state);
    }
    // nullptr until it is first used.
    template <class T>
    const T* findModuleState() const {
        const size_t slot = detail::typeSlot<T>();
        return slot < moduleStates_.size() ? static_cast<const T*>(moduleStates_[slot].get()) : nullptr;
    }

    // Called by Object.
    void componentAttached(Component& c);
    // Debug builds: the tree must not change under the engine's walk (see Component::onDestroy).
    void checkTreeEdit(const char* what) const;
    void objectActivated(Object& o);
    // An object became active in the hierarchy: components waiting on an inactive one may start.
    void objectsMayStart() { unpark_ = true; }

private:
    friend class Transform;
    EngineSystem*& systemSlot(size_t slot) {
        if (slot >= systemsByType_.size()) systemsByType_.resize(slot + 1, nullptr);
        return systemsByType_[slot];
    }
    void endPhase();
    void runStarts();
    void applyWorldShift();
    template <class Fn>
    void dispatch(const std::vector<Component*>& list, Fn&& fn);
    void applyDestroys();
    void destroyNow(Object& o);
    void createPending(std::vector<Component*>& list);
    void flushDeferredCreates();
    void teardown(Scene& s);
    void copySubtree(const Object& src, Object* parent, std::vector<std::pair<const Object*, Object*>>& map);
    bool sameShape(const Object& a, const Object& b) const;
    void renewSubtree(Object& dst, const Object& src, Object* parent);
    Object* renewPlaced(Object& destroyed, const Object& original, const Vec3* position, const Quat* rotation);
    void remapHandles(const std::vector<std::pair<const Object*, Object*>>& map);
    // Where each described field of a component type lies within it, found once per type.
    struct FieldLayout {
        bool known = false;
        bool holdsHandles = false;
        std::vector<std::pair<const FieldType*, std::ptrdiff_t>> fields;
    };
    const FieldLayout& layoutOf(Component& c);
    std::vector<FieldLayout> layouts_;  // by type number
    std::vector<std::pair<const Object*, Object*>> renewMap_;
    void insertDispatch(Component* c);
    void switchScene();
    bool buildAndSwap(const std::string& name);
    void collectTagged(const std::vector<std::shared_ptr<Object>>& roots, const std::string& tag,
                       std::vector<Object*>& out, bool firstOnly) const;
    std::vector<std::shared_ptr<Object>>& rootsOf(Scene& s) { return s.roots_; }

    Time time_;
    SceneRegistry registry_;
    std::unique_ptr<Scene> scene_;
    std::unique_ptr<Scene> persistent_;
    Scene* building_ = nullptr;
    std::vector<std::unique_ptr<EngineSystem>> systems_;
    std::vector<EngineSystem*> systemsByType_;          // by detail::typeSlot
    std::vector<std::shared_ptr<void>> moduleStates_;  // by detail::typeSlot
    // Every component in dispatch order, and the same order cut down to those that override a hook.
    std::vector<Component*> dispatch_;
    std::vector<Component*> physicsStepDispatch_;
    std::vector<Component*> frameDispatch_;
    std::vector<Component*> afterFrameDispatch_;
    std::vector<Component*> pendingDispatch_;
    std::vector<Handle<Object>> pendingDestroyObjects_;
    std::vector<Handle<Component>> pendingDestroyComponents_;
    std::vector<Component*> unstarted_;
    // Not started and on an inactive object when last looked at: looked at again only once
    // something became active, not every frame.
    std::vector<Component*> parked_;
    bool unpark_ = false;
    std::vector<Component*> deferredCreate_;
    std::vector<Component*> spareCreates_;  // the creation lists' spare storage
    std::vector<Component*> shiftScratch_;
    struct SpareDestroyLists {
        std::vector<Handle<Component>> comps;
        std::vector<Handle<Object>> objs;
        std::vector<std::shared_ptr<Component>> keepComps;
        std::vector<std::shared_ptr<Object>> keepObjs;
    } spare_;
    // Working lists of runStarts and objectActivated, kept with their storage.
    std::vector<Component*> startScratch_;
    std::vector<Component*> createScratch_;
    int holdCreate_ = 0;
    // Above 0 while the engine walks the object tree calling components (onDestroy).
    int treeWalks_ = 0;
    bool inFrame_ = false;
    std::string pendingLoad_;
    std::string lastLoadFailure_;
    uint64_t nextSeq_ = 1;
    // The next world matrix's stamp (see Transform::WorldCache); never 0, never reused.
    uint64_t worldStamps_ = 1;
    uint64_t frameCount_ = 0;
    bool walking_ = false;
    Vec3 pendingShift_{0, 0, 0};
    Vec3 shiftTotal_{0, 0, 0};
};

}  // namespace tovrel
