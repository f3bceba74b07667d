/*
 * Keeps the object tree and derives world placement from it. Transforms store local values; world
 * matrices are cached and checked on demand by comparing those values and the parent's stamp, so a
 * change high in the tree reaches descendants when they are next asked. Objects cache whether they
 * are active through all parents, and setActive() and setParent() refresh that flag down the
 * subtree. Structural edits first ask the engine whether the tree may be changed, and attaching a
 * component gives it a type number before the engine hears of it.
 */
#include "engine/scene/Object.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <mutex>
#include <typeindex>
#include <unordered_map>

#include "engine/math/Bits.h"
#include "engine/scene/Engine.h"

namespace tovrel {

// ---- Transform ----


// Bits, not values: -0 and NaN must make the matrix they always made.
[[gnu::always_inline]] inline bool Transform::madeFrom(uint64_t parentStamp) const {
    const WorldCache& w = world_;
    return w.stamp != 0 && w.parentStamp == parentStamp &&
           (bitDifference(w.position, localPosition) | bitDifference(w.rotation, localRotation) |
            bitDifference(w.scale, localScale)) == 0;
}

// The stamp of the world matrix as it stands, made again first if anything it is made from changed:
// asked for every collider and drawn object, mostly of things that never move, so the check stays
// small and the making is kept apart.
uint64_t Transform::validStamp() const {
    // The parent is brought up to date first, all the way from the root. If a root's stamp goes
    // from 7 to 9, a child that recorded 7 no longer matches and is remade, though its own local
    // values are the same.
    uint64_t parentStamp = 0;
    if (const Object* p = owner_.parent()) parentStamp = p->transform().validStamp();
    return madeFrom(parentStamp) ? world_.stamp : remake(parentStamp);
}

[[gnu::noinline]] uint64_t Transform::remake(uint64_t parentStamp) const {
    WorldCache& w = world_;
    // Translation * rotation * scale, composed directly: the products with the identity parts are
    // exact, so this equals the three-matrix product bit for bit at a fraction of its cost.
    Mat4 local = glm::mat4_cast(localRotation);
    // Scaling the three rotation columns gives rotation * scale without a full matrix product.
    local[0] *= localScale.x;
    local[1] *= localScale.y;
    local[2] *= localScale.z;
    local[3] = Vec4(localPosition, 1);
    const Object* p = owner_.parent();
    // Reads the parent's cached matrix unchecked, so a caller must have validated the parent just
    // before, as validStamp() and worldStampInSweep() do.
    w.matrix = p ? p->transform().world_.matrix * local : local;
    w.position = localPosition;
    w.rotation = localRotation;
    w.scale = localScale;
    w.parentStamp = parentStamp;
    // Drawn from a counter shared by the whole engine, so moving to another parent also shows up
    // as a different parent stamp.
    w.stamp = owner_.engine().worldStamps_++;
    return w.stamp;
}

const Mat4& Transform::worldMatrix() const {
    validStamp();
    return world_.matrix;
}

const Mat4& Transform::worldToLocalMatrix() const {
    const Mat4& m = worldMatrix();
    // Inverted only when asked for, and at most once for each matrix made.
    if (world_.inverseStamp != world_.stamp) {
        world_.inverse = glm::inverse(m);
        world_.inverseStamp = world_.stamp;
    }
    return world_.inverse;
}

uint64_t Transform::worldStamp() const { return validStamp(); }

uint64_t Transform::beginSweep() {
    // The first sweep is number 1, so the 0 in a new cache never passes for a sweep already done.
    static std::atomic<uint64_t> sweeps{0};
    return ++sweeps;
}

uint64_t Transform::worldStampInSweep(uint64_t sweep) const {
    WorldCache& w = world_;
    // Within one sweep the stamp is returned without looking at the local values, so a write made
    // after this object's first visit would go unseen until a later sweep or validStamp().
    if (w.sweep == sweep) return w.stamp;
    uint64_t parentStamp = 0;
    if (const Object* p = owner_.parent()) parentStamp = p->transform().worldStampInSweep(sweep);
    const uint64_t stamp = madeFrom(parentStamp) ? w.stamp : remake(parentStamp);
    w.sweep = sweep;
    return stamp;
}

Vec3 Transform::position() const {
    if (Object* p = owner_.parent()) return p->transform().transformPoint(localPosition);
    return localPosition;
}

void Transform::setPosition(const Vec3& world) {
    if (Object* p = owner_.parent()) {
        // With an unrotated parent at (10, 0, 0) and scale 2, world (14, 0, 0) becomes local (2,
        // 0, 0).
        localPosition = p->transform().inverseTransformPoint(world);
    } else {
        localPosition = world;
    }
}

Quat Transform::rotation() const {
    // Composed from the rotations alone, so scale never enters; normalizing keeps rounding errors
    // from building up along the chain.
    if (Object* p = owner_.parent()) return glm::normalize(p->transform().rotation() * localRotation);
    return localRotation;
}

void Transform::setRotation(const Quat& world) {
    if (Object* p = owner_.parent()) {
        // Solves world = parent * local for the local rotation.
        localRotation = glm::normalize(glm::inverse(p->transform().rotation()) * world);
    } else {
        localRotation = glm::normalize(world);
    }
}

Vec3 Transform::lossyScale() const {
    Vec3 s = localScale;
    for (Object* p = owner_.parent(); p; p = p->parent()) s *= p->transform().localScale;
    return s;
}

void Transform::translate(const Vec3& delta, Space space) {
    // The step is added in world space, so a parent's scale does not stretch it: a delta of length
    // 1 moves the object by 1 in the world.
    Vec3 worldDelta = space == Space::Self ? rotation() * delta : delta;
    setPosition(position() + worldDelta);
}

void Transform::rotate(const Vec3& axis, float degrees, Space space) {
    if (glm::length(axis) <= 0) return;
    if (space == Space::Self) {
        // Multiplying on the right turns about the object's own axes; the world case multiplies
        // the world rotation on the left.
        localRotation = glm::normalize(localRotation * angleAxis(degrees, axis));
    } else {
        setRotation(angleAxis(degrees, axis) * rotation());
    }
}

void Transform::rotate(const Vec3& euler, Space space) {
    Quat q = quatFromEuler(euler);
    if (space == Space::Self) {
        localRotation = glm::normalize(localRotation * q);
    } else {
        setRotation(q * rotation());
    }
}

void Transform::rotateAround(const Vec3& point, const Vec3& axis, float degrees) {
    if (glm::length(axis) <= 0) return;
    Quat q = angleAxis(degrees, axis);
    // The offset from the point is turned and added back: about the origin with axis (0, 1, 0),
    // 180 degrees takes (1, 0, 0) to (-1, 0, 0).
    setPosition(point + q * (position() - point));
    setRotation(q * rotation());
}

void Transform::lookAt(const Vec3& target, const Vec3& worldUp) {
    Vec3 dir = target - position();
    // Too close to the target there is no usable direction, so the rotation is kept.
    if (glm::length(dir) <= 1e-6f) return;
    setRotation(glm::quatLookAtLH(glm::normalize(dir), worldUp));
}

// ---- Object ----

Object::Object(Engine& engine, std::string n) : name(std::move(n)), engine_(engine), transform_(*this) {}

Object::~Object() = default;

bool Object::activeThroughParents() const {
    for (const Object* o = this; o; o = o->parent_)
        if (!o->active_) return false;
    return true;
}

void Object::refreshActiveInHierarchy() {
    // Trusts the parent's cached flag, so the parent must be refreshed before its children. That
    // is also why the flag is stored before the loop below, which goes down only into children
    // whose flag has to change.
    const bool now = active_ && (!parent_ || parent_->activeInHierarchy_);
    if (now && !activeInHierarchy_) engine_.objectsMayStart();
    activeInHierarchy_ = now;
    for (auto& c : children_)
        if (c->activeInHierarchy_ != (now && c->active_)) c->refreshActiveInHierarchy();
}

void Object::setActive(bool active) {
    if (active_ == active) return;
    active_ = active;
    refreshActiveInHierarchy();
    // Under an inactive parent the object is still not active in the hierarchy, so the engine is
    // not told.
    if (active && activeInHierarchy()) engine_.objectActivated(*this);
}

bool Object::persistent() const {
    // Walks up first because scene_ is held by roots: setParent() clears it on an object that gets
    // a parent.
    const Object* root = this;
    while (root->parent_) root = root->parent_;
    return root->scene_ == engine_.persistentScene();
}

void Object::setParent(Object* newParent, bool keepWorld) {
    if (newParent == parent_) return;
    engine_.checkTreeEdit("An object was moved to another parent");
    // Starting at newParent itself also catches an object being made its own parent.
    for (Object* p = newParent; p; p = p->parent_)
        if (p == this) return;  // never a cycle
    // World values must be read before parent_ changes, as they are derived through it.
    Vec3 wp = transform_.position();
    Quat wr = transform_.rotation();
    // Keeps the object alive while it is in neither list; the erase below may drop the last other
    // owner.
    std::shared_ptr<Object> self = shared_from_this();
    Scene* scene = scene_;
    if (parent_) {
        std::erase(parent_->children_, self);
    } else if (scene_) {
        std::erase(scene_->roots_, self);
    }
    parent_ = newParent;
    if (newParent) {
        newParent->children_.push_back(self);
        scene_ = nullptr;
    } else {
        // An object that lost its scene_ under a parent joins the engine's scene when it is set
        // free.
        scene_ = scene ? scene : &engine_.scene();
        scene_->roots_.push_back(self);
    }
    refreshActiveInHierarchy();
    // Only position and rotation are restored. The local scale stays, so the world scale may
    // change with the parent.
    if (keepWorld) {
        transform_.setPosition(wp);
        transform_.setRotation(wr);
    }
}

Object* Object::child(size_t index) const { return index < children_.size() ? children_[index].get() : nullptr; }

Object* Object::find(std::string_view childName) const {
    for (auto& c : children_)
        if (c->name == childName && !c->destroyPending_) return c.get();
    return nullptr;
}

Object* Object::findPath(std::string_view path) const {
    const Object* cur = this;
    while (!path.empty() && cur) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        // Empty parts are skipped, so "arm//hand" finds the same object as "arm/hand" and an empty
        // path gives this object. A missing part makes cur null, which ends the loop.
        cur = part.empty() ? cur : cur->find(part);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Object*>(cur);
}

int Object::siblingIndex() const {
    if (!parent_) return 0;
    for (size_t i = 0; i < parent_->children_.size(); ++i)
        if (parent_->children_[i].get() == this) return static_cast<int>(i);
    return -1;
}

std::string Object::path() const { return parent_ ? parent_->path() + "/" + name : name; }

namespace {
size_t typeNumberOf(const std::type_info& type) {
    static std::mutex guard;
    static std::unordered_map<std::type_index, size_t> numbers;
    std::lock_guard lock(guard);
    // The size is read before the insertion, so new types get 0, 1, 2 and so on, while a known
    // type keeps its number. The lock lets several threads ask at once.
    return numbers.try_emplace(std::type_index(type), numbers.size()).first->second;
}
}  // namespace

Component& Object::attach(std::shared_ptr<Component> c) {
    engine_.checkTreeEdit("A component was added");
    // The owner and the type number are both set before componentAttached(), so the engine
    // receives a component it can already place and identify.
    c->object_ = this;
    Component& ref = *c;
    if (ref.typeNumber_ == Component::kNoTypeNumber) ref.typeNumber_ = typeNumberOf(typeid(ref));
    components_.push_back(std::move(c));
    engine_.componentAttached(ref);
    return ref;
}

}  // namespace tovrel
