/*
 * Drives the object and component lifecycle: attaching, creating, starting, calling each frame,
 * destroying, and swapping whole scenes. A component gets its sequence number and hook bits when
 * attached, joins sorted dispatch lists, and receives its frame hooks only once created and
 * started. Callbacks may add or destroy things at nearly any moment, so two flags guard the lists:
 * walking_ sends newcomers to pendingDispatch_, and inFrame_ leaves destroys queued. endPhase()
 * settles both queues between the phases of frame(). Scene loads asked for with loadScene() wait
 * until the frame is over.
 */
#include "engine/scene/Engine.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <functional>

#include "engine/scene/Invariants.h"
#include "engine/services/Log.h"

namespace tovrel {

// Numbers start at 0 and are not handed out twice; typeSlot<T>() keeps its number in a function
// static. Systems, module states and other per-type tables draw on the same counter, so each table
// can have empty entries.
size_t detail::nextTypeSlot() {
    static std::atomic<size_t> next{0};
    return next++;
}

namespace {
// Set by the constructor, so the engine built last is the current one. The destructor clears it
// only if it still points at that engine.
Engine* gCurrent = nullptr;

// Lower order() first, then the older component: order 0 with sequence 9 runs before order 5 with
// sequence 2. Sequence numbers are unique within an engine, so sorting with this gives one
// definite order.
bool dispatchBefore(const Component* a, const Component* b) {
    int oa = a->order(), ob = b->order();
    if (oa != ob) return oa < ob;
    return a->sequence() < b->sequence();
}

// A working list that keeps its storage from call to call: taken empty from `spare` (a call
// inside the call gets an empty one), and handed back afterwards.
template <class T>
std::vector<T> takeStorage(std::vector<T>& spare) {
    // A moved-from vector is valid but its content is unspecified, hence the clear() that follows.
    std::vector<T> v = std::move(spare);
    v.clear();
    return v;
}
template <class T>
void returnStorage(std::vector<T>& spare, std::vector<T>&& v) {
    v.clear();
    // A nested call may have handed back a buffer already; the larger of the two is kept.
    if (v.capacity() > spare.capacity()) spare = std::move(v);
}

// Depth first, a parent before its children. The child count is read again at each step because fn
// runs in between.
void forEachObject(Object& o, const std::function<void(Object&)>& fn) {
    fn(o);
    for (size_t i = 0; i < o.childCount(); ++i) forEachObject(*o.child(i), fn);
}
}  // namespace

Engine::Engine() : scene_(std::make_unique<Scene>("")), persistent_(std::make_unique<Scene>("(persistent)")) {
    gCurrent = this;
    startScratch_.reserve(32);
    createScratch_.reserve(32);
}

// Scenes go before systems, so an onDestroy can still reach the systems, and gCurrent is cleared
// last, so Engine::current() still works there too.
Engine::~Engine() {
    teardown(*scene_);
    teardown(*persistent_);
    systems_.clear();
    systemsByType_.clear();
    if (gCurrent == this) gCurrent = nullptr;
}

Engine& Engine::current() {
    assert(gCurrent && "no engine is running");
    return *gCurrent;
}

bool Engine::hasCurrent() { return gCurrent != nullptr; }

// ---- objects ----

void Engine::checkTreeEdit([[maybe_unused]] const char* what) const {
    TOVREL_DEBUG_CHECK(treeWalks_ == 0, std::string(what) +
                                            " while the engine walks the object tree (inside onDestroy): "
                                            "create, move or add components from onStart, onFrame or a delayed call");
}

// The returned reference stays valid because the parent's child list or the scene's root list owns
// the object. Objects and components draw creation numbers from the same counter.
Object& Engine::createObject(const std::string& name, Object* parent) {
    if (parent) checkTreeEdit("An object was created under another");
    auto obj = std::make_shared<Object>(*this, name);
    obj->seq_ = nextSeq_++;
    Object& ref = *obj;
    if (parent) {
        obj->parent_ = parent;
        obj->refreshActiveInHierarchy();
        parent->children_.push_back(std::move(obj));
    } else {
        // While a builder runs, new roots go to the scene being built, not to the one still
        // active.
        Scene* target = building_ ? building_ : scene_.get();
        obj->scene_ = target;
        target->roots_.push_back(std::move(obj));
    }
    return ref;
}

// The hook bits are read once here and decide later which dispatch lists the component joins.
// While holdCreate_ is above 0 the component is only queued, and its onCreate waits for whoever
// lifts the hold.
void Engine::componentAttached(Component& c) {
    c.seq_ = nextSeq_++;
    c.hooks_ = c.implementedHooks();
    if (holdCreate_ > 0) {
        deferredCreate_.push_back(&c);
        return;
    }
    std::vector<Component*> one{&c};
    createPending(one);
}

// Joins the dispatch and creates those on active objects, in creation order.
void Engine::createPending(std::vector<Component*>& list) {
    // Every component is listed before the first onCreate runs. If that onCreate shows another
    // object, objectActivated() finds its components with inDispatch_ set and can create them; the
    // created_ test in the second loop then skips them.
    for (Component* c : list) {
        // A list is being iterated; inserting now would shift its entries or move its storage, so
        // endPhase() does it.
        if (walking_) {
            pendingDispatch_.push_back(c);
        } else {
            insertDispatch(c);
        }
        c->inDispatch_ = true;
        unstarted_.push_back(c);
    }
    // A component that destroys an object from onCreate must not free one that is still listed.
    bool wasInFrame = inFrame_;
    inFrame_ = true;
    for (Component* c : list) {
        // A component on an inactive object stays uncreated here and gets its onCreate from
        // objectActivated().
        if (!c->created_ && !c->destroyPending_ && c->object_->activeInHierarchy()) {
            c->created_ = true;
            c->onCreate();
        }
    }
    inFrame_ = wasInFrame;
    if (!inFrame_) applyDestroys();
}

// The swap empties deferredCreate_ before any onCreate runs, so components queued meanwhile do not
// alter the list being walked.
void Engine::flushDeferredCreates() {
    if (holdCreate_ > 0 || building_) return;
    std::vector<Component*> list = takeStorage(spareCreates_);
    list.swap(deferredCreate_);
    createPending(list);
    returnStorage(spareCreates_, std::move(list));
}

// Each list stays sorted by dispatchBefore, with order() read at insertion. The three hook lists
// hold only components that implement the hook, so a phase does not visit the others.
void Engine::insertDispatch(Component* c) {
    auto insertSorted = [c](std::vector<Component*>& list) {
        list.insert(std::upper_bound(list.begin(), list.end(), c, dispatchBefore), c);
    };
    insertSorted(dispatch_);
    if (c->hooks_ & Component::kPhysicsStepHook) insertSorted(physicsStepDispatch_);
    if (c->hooks_ & Component::kFrameHook) insertSorted(frameDispatch_);
    if (c->hooks_ & Component::kAfterFrameHook) insertSorted(afterFrameDispatch_);
}

void Engine::objectActivated(Object& o) {
    // The list's storage is kept between calls; an onCreate that shows another object takes a fresh one.
    std::vector<Component*> toCreate = std::move(createScratch_);
    toCreate.clear();
    std::function<void(Object&)> walk = [&](Object& x) {
        // An object switched off itself hides its whole subtree, which waits for its own
        // activation.
        if (!x.activeSelf()) return;
        // Components without inDispatch_ are still in the deferred queue, and createPending() will
        // handle them.
        for (auto& c : x.components_)
            if (!c->created_ && c->inDispatch_ && !c->destroyPending_) toCreate.push_back(c.get());
        for (auto& ch : x.children_) walk(*ch);
    };
    walk(o);
    // Creation order, not tree order: a child's component with sequence 4 is created before its
    // parent's with sequence 7.
    std::sort(toCreate.begin(), toCreate.end(), [](auto* a, auto* b) { return a->sequence() < b->sequence(); });
    bool wasInFrame = inFrame_;
    inFrame_ = true;
    for (Component* c : toCreate) {
        // Checked again because an onCreate earlier in this loop may have created or destroyed
        // this one.
        if (c->created_ || c->destroyPending_) continue;
        c->created_ = true;
        c->onCreate();
    }
    inFrame_ = wasInFrame;
    createScratch_ = std::move(toCreate);
    if (!inFrame_) applyDestroys();
}

// destroyRequested_ marks a direct call, while destroyPending_ also covers everything below a
// destroyed object. So destroying a child after its parent passes the check and returns early, as
// the parent's entry already takes the child along.
void Engine::destroy(Object& object) {
    TOVREL_DEBUG_CHECK(!object.destroyRequested_, "Object \"" + object.name +
                                                      "\" was destroyed twice: keep a Handle to it, which reads "
                                                      "empty once it is gone, and test it (or destroyPending()) first");
    object.destroyRequested_ = true;
    if (object.destroyPending_) return;
    forEachObject(object, [](Object& o) {
        o.destroyPending_ = true;
        for (auto& c : o.components_) c->destroyPending_ = true;
    });
    pendingDestroyObjects_.emplace_back(&object);
    if (!inFrame_) applyDestroys();
}

void Engine::destroy(Component& component) {
    TOVREL_DEBUG_CHECK(!component.destroyRequested_,
                       std::string(component.typeName()) +
                           " was destroyed twice: keep a Handle to it, which reads "
                           "empty once it is gone, and test it (or destroyPending()) first");
    component.destroyRequested_ = true;
    if (component.destroyPending_) return;
    component.destroyPending_ = true;
    pendingDestroyComponents_.emplace_back(&component);
    if (!inFrame_) applyDestroys();
}

void Engine::applyDestroys() {
    // An onDestroy can queue further destroys, so this repeats until both queues are empty. The
    // queues are moved out first, which lets such calls append without disturbing the lists being
    // walked.
    while (!pendingDestroyObjects_.empty() || !pendingDestroyComponents_.empty()) {
        // Every list here keeps its storage, so a steady stream of copies given back allocates nothing.
        auto comps = std::move(pendingDestroyComponents_);
        auto objs = std::move(pendingDestroyObjects_);
        pendingDestroyComponents_ = takeStorage(spare_.comps);
        pendingDestroyObjects_ = takeStorage(spare_.objs);
        std::vector<std::shared_ptr<Component>> keepComps = takeStorage(spare_.keepComps);
        for (auto& h : comps) {
            Component* c = h.get();
            if (!c) continue;
            if (c->created_) c->onDestroy();
            // This extra owner keeps the component alive while the raw pointers to it are removed
            // from the lists below.
            keepComps.push_back(c->shared_from_this());
        }
        std::vector<std::shared_ptr<Object>> keepObjs = takeStorage(spare_.keepObjs);
        for (auto& h : objs) {
            Object* o = h.get();
            if (!o) continue;
            ++treeWalks_;
            forEachObject(*o, [](Object& x) {
                for (auto& c : x.components_)
                    if (c->created_) c->onDestroy();
            });
            --treeWalks_;
            keepObjs.push_back(o->shared_from_this());
        }
        // Tests the flag rather than membership in this batch, so something marked by an onDestroy
        // just now also leaves the lists before it can be freed.
        auto dead = [](Component* c) { return c->destroyPending_; };
        std::erase_if(dispatch_, dead);
        std::erase_if(physicsStepDispatch_, dead);
        std::erase_if(frameDispatch_, dead);
        std::erase_if(afterFrameDispatch_, dead);
        std::erase_if(pendingDispatch_, dead);
        std::erase_if(unstarted_, dead);
        std::erase_if(parked_, dead);
        std::erase_if(deferredCreate_, dead);
        for (auto& c : keepComps) std::erase(c->object_->components_, c);
        for (auto& o : keepObjs) {
            if (o->parent_) {
                std::erase(o->parent_->children_, o);
            } else if (o->scene_) {
                std::erase(o->scene_->roots_, o);
            }
            // Another owner, such as a pool, may keep the object beyond this point, so it is left
            // detached and marked as removed.
            o->parent_ = nullptr;
            o->removed_ = true;
            o->refreshActiveInHierarchy();
        }
        // keepComps and keepObjs release the last owners here.
        returnStorage(spare_.keepComps, std::move(keepComps));
        returnStorage(spare_.keepObjs, std::move(keepObjs));
        returnStorage(spare_.comps, std::move(comps));
        returnStorage(spare_.objs, std::move(objs));
    }
}

void Engine::teardown(Scene& s) {
    // A copy, because applyDestroys() erases from roots_ while the roots are being dealt with.
    auto roots = s.roots_;
    for (auto& r : roots) {
        if (!r->destroyPending_) {
            forEachObject(*r, [](Object& o) {
                o.destroyPending_ = true;
                for (auto& c : o.components_) c->destroyPending_ = true;
            });
        }
        pendingDestroyObjects_.emplace_back(r.get());
    }
    bool was = inFrame_;
    inFrame_ = false;
    applyDestroys();
    inFrame_ = was;
    s.roots_.clear();
}

void Engine::dontDestroyOnLoad(Object& object) {
    Object* root = &object;
    while (root->parent_) root = root->parent_;
    if (root->scene_ == persistent_.get()) return;
    // Keeps the root alive between leaving one root list and joining the other.
    auto self = root->shared_from_this();
    if (root->scene_) std::erase(root->scene_->roots_, self);
    root->scene_ = persistent_.get();
    persistent_->roots_.push_back(self);
}

void Engine::collectTagged(const std::vector<std::shared_ptr<Object>>& roots, const std::string& tag,
                           std::vector<Object*>& out, bool firstOnly) const {
    for (auto& r : roots) {
        std::function<bool(Object&)> walk = [&](Object& o) {
            // Skips the whole subtree of an inactive or dying object, so checking activeSelf()
            // from the root down is enough.
            if (o.destroyPending_ || !o.activeSelf()) return false;
            if (o.tag == tag) {
                out.push_back(&o);
                if (firstOnly) return true;
            }
            for (auto& ch : o.children_)
                if (walk(*ch)) return true;
            return false;
        };
        if (walk(*r) && firstOnly) return;
    }
}

// The persistent scene is searched only when the active one has no match.
Object* Engine::findWithTag(const std::string& tag) const {
    std::vector<Object*> out;
    collectTagged(scene_->roots_, tag, out, true);
    if (out.empty()) collectTagged(persistent_->roots_, tag, out, true);
    return out.empty() ? nullptr : out.front();
}

std::vector<Object*> Engine::findAllWithTag(const std::string& tag) const {
    std::vector<Object*> out;
    collectTagged(scene_->roots_, tag, out, false);
    collectTagged(persistent_->roots_, tag, out, false);
    return out;
}

Object* Engine::findRoot(const std::string& name) const {
    for (auto* s : {scene_.get(), persistent_.get()})
        for (auto& r : s->roots_)
            if (r->name == name && !r->destroyPending_) return r.get();
    return nullptr;
}

// For "Track/Gate/Light" the slash is at 5: "Track" is looked up among the roots and "Gate/Light"
// is left to that object. Without a slash the whole path is a root name.
Object* Engine::findPath(const std::string& path) const {
    size_t slash = path.find('/');
    Object* root = findRoot(path.substr(0, slash));
    if (!root || slash == std::string::npos) return root;
    return root->findPath(std::string_view(path).substr(slash + 1));
}

// A copy, so the caller can keep it while the engine changes its list. Components still waiting
// for endPhase() are not in it.
std::vector<Component*> Engine::dispatchList() const { return dispatch_; }

// ---- scenes ----

bool Engine::loadScene(const std::string& name) {
    if (!registry_.canLoad(name)) {
        log::info("Scene " + name + " cannot be loaded: no such scene");
        return false;
    }
    // Only noted here; switchScene() acts on it at the end of a frame, and a later request
    // replaces an earlier one.
    pendingLoad_ = name;
    return true;
}

bool Engine::loadSceneNow(std::string name) {
    pendingLoad_.clear();
    return buildAndSwap(name);
}

void Engine::resetScene(const std::string& name) {
    // Systems are told first, while the old objects still exist. Persistent objects are left
    // alone.
    for (auto& s : systems_) s->sceneUnloading(*this);
    teardown(*scene_);
    scene_ = std::make_unique<Scene>(name);
    shiftTotal_ = pendingShift_ = Vec3(0);
    time_.physicsStep = Time::kDefaultPhysicsStep;
    time_.startScene();
    for (auto& s : systems_) s->sceneLoaded(*this);
}

// Builds the new scene beside the old one and tears the old one down only after the builder has
// succeeded, so a failed build leaves the active scene in place.
bool Engine::buildAndSwap(const std::string& name) {
    const SceneRegistry::Builder* builder = registry_.find(name);
    if (!builder) {
        lastLoadFailure_ = "no such scene";
        log::info("Scene " + name + " cannot be loaded: no such scene");
        return false;
    }
    auto next = std::make_unique<Scene>(name);
    // Set aside so that `created` ends up holding only what this builder attached.
    auto savedDeferred = std::move(deferredCreate_);
    deferredCreate_.clear();
    building_ = next.get();
    // With the hold on, no onCreate runs during the build, and a failed build leaves no component
    // in the dispatch lists.
    ++holdCreate_;
    std::string failure;
    try {
        (*builder)(*this, *next);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    --holdCreate_;
    building_ = nullptr;
    auto created = std::move(deferredCreate_);
    deferredCreate_ = std::move(savedDeferred);
    lastLoadFailure_ = failure;
    if (!failure.empty()) {
        // One line in the log; whoever asked for the load says it where the player sees it.
        log::info("Scene " + name + " could not be loaded: " + failure);
        return false;  // `next` and everything built in it go away here
    }
    for (auto& s : systems_) s->sceneUnloading(*this);
    teardown(*scene_);
    scene_ = std::move(next);
    shiftTotal_ = pendingShift_ = Vec3(0);
    time_.physicsStep = scene_->physicsStep.value_or(Time::kDefaultPhysicsStep);
    time_.startScene();
    // Runs after the swap, so each onCreate sees the new scene as the active one; systems hear of
    // the scene after that.
    createPending(created);
    for (auto& s : systems_) s->sceneLoaded(*this);
    return true;
}

// ---- world shift ----

void Engine::shiftWorld(const Vec3& offset) {
    pendingShift_ += offset;
    if (!inFrame_) applyWorldShift();
}

void Engine::applyWorldShift() {
    const Vec3 offset = pendingShift_;
    // Cleared before the callbacks run, so a shift asked for from within one starts a new sum.
    pendingShift_ = Vec3(0);
    if (offset == Vec3(0)) return;
    shiftTotal_ += offset;
    // Children follow their roots; inactive objects move too, so templates stay beside the track.
    std::vector<Component*> components = takeStorage(shiftScratch_);
    for (auto& r : scene_->roots_) {
        if (r->destroyPending_) continue;
        r->transform_.localPosition += offset;
        // Disabled components and those on inactive objects are told as well, unlike in
        // dispatch(), since they may hold world positions too.
        forEachObject(*r, [&](Object& o) {
            for (auto& c : o.components_)
                if (c->created_ && !c->destroyPending_) components.push_back(c.get());
        });
    }
    for (auto& s : systems_) s->worldShifted(*this, offset);
    std::sort(components.begin(), components.end(), dispatchBefore);
    walking_ = true;
    for (Component* c : components) c->onWorldShift(offset);
    walking_ = false;
    returnStorage(shiftScratch_, std::move(components));
    endPhase();
}

void Engine::switchScene() {
    if (pendingLoad_.empty()) return;
    // Taken out before building, so a loadScene() call from the new scene's onCreate is kept for
    // the next frame's end.
    std::string name = std::move(pendingLoad_);
    pendingLoad_.clear();
    buildAndSwap(name);
}

// ---- the frame ----

template <class Fn>
void Engine::dispatch(const std::vector<Component*>& list, Fn&& fn) {
    walking_ = true;
    for (size_t i = 0; i < list.size(); ++i) {
        Component* c = list[i];
        // Tested right before each call, so a component disabled, hidden or destroyed by an
        // earlier one in the same phase is skipped.
        if (c->destroyPending_ || !c->created_ || !c->started_ || !c->enabled || !c->object_->activeInHierarchy())
            continue;
        fn(*c);
    }
    walking_ = false;
}

// Must follow each walk: destroys are applied first, then waiting components join the lists. One
// created in onFrame is listed before onAfterFrame, but gets no hook until runStarts() has started
// it in the next frame.
void Engine::endPhase() {
    applyDestroys();
    if (!pendingDispatch_.empty()) {
        auto pending = std::move(pendingDispatch_);
        pendingDispatch_ = takeStorage(spareCreates_);
        for (Component* c : pending)
            if (!c->destroyPending_) insertDispatch(c);
        returnStorage(spareCreates_, std::move(pending));
    }
}

// Starts what is ready, in dispatch order, and repeats for components that an onStart added or
// showed. After 16 passes the rest stays in unstarted_ for the next call, so a chain of set-ups
// cannot hold up the frame forever.
void Engine::runStarts() {
    // Components created or shown by a set-up start in the same pass.
    for (int pass = 0; pass < 16; ++pass) {
        if (unpark_) {
            unpark_ = false;
            unstarted_.insert(unstarted_.end(), parked_.begin(), parked_.end());
            parked_.clear();
        }
        if (unstarted_.empty()) return;
        // Those on inactive objects wait apart (their order does not matter: `ready` is sorted).
        std::erase_if(unstarted_, [this](Component* c) {
            if (c->destroyPending_ || c->object_->activeInHierarchy()) return false;
            parked_.push_back(c);
            return true;
        });
        std::vector<Component*>& ready = startScratch_;
        ready.clear();
        // Disabled components stay in unstarted_ and are looked at again on the next call, unlike
        // the parked ones.
        for (Component* c : unstarted_)
            if (c->created_ && !c->destroyPending_ && c->isActiveAndEnabled()) ready.push_back(c);
        if (ready.empty()) return;
        std::sort(ready.begin(), ready.end(), dispatchBefore);
        std::erase_if(unstarted_,
                      [&](Component* c) { return std::find(ready.begin(), ready.end(), c) != ready.end(); });
        walking_ = true;
        for (Component* c : ready) {
            if (c->destroyPending_ || c->started_) continue;
            c->started_ = true;
            c->onStart();
        }
        walking_ = false;
        endPhase();
    }
}

void Engine::frame(float unscaledSeconds) {
    inFrame_ = true;
    ++frameCount_;
    for (auto& s : systems_) s->beginFrame(*this);
    int steps = time_.beginFrame(unscaledSeconds);
    // Set-up runs before a component's first physics step as well as before its first frame.
    runStarts();
    for (int i = 0; i < steps; ++i) {
        time_.setInPhysicsStep(true);
        dispatch(physicsStepDispatch_, [](Component& c) { c.onPhysicsStep(); });
        endPhase();
        // The world steps after the components' own step, and the endPhase() that follows applies
        // the destroys its events asked for.
        for (auto& s : systems_) s->physicsStep(*this, time_.physicsStep);
        endPhase();
        time_.setInPhysicsStep(false);
    }
    for (auto& s : systems_) s->afterPhysics(*this);
    endPhase();
    // Picks up components created or shown during the physics steps, so they get onFrame in this
    // same frame.
    runStarts();
    dispatch(frameDispatch_, [](Component& c) { c.onFrame(); });
    endPhase();
    time_.runDueCalls();
    endPhase();
    dispatch(afterFrameDispatch_, [](Component& c) { c.onAfterFrame(); });
    endPhase();
    // After all logic and before drawing, so render() does not see a half-shifted scene.
    applyWorldShift();
    for (auto& s : systems_) s->render(*this);
    // Lowered before the switch, so destroys asked for by the new scene's onCreate calls are
    // applied without waiting for another frame.
    inFrame_ = false;
    switchScene();
}

}  // namespace tovrel
