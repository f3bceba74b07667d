#pragma once
#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"

namespace tovrel {

class Engine;
class Object;

enum class Space { Self, World };

// Position, rotation and scale of an object; world values are derived through the parents.
class Transform {
public:
    // What content may ask for: within these the physics stays finite and precise enough.
    static constexpr double kMaxCoordinate = 1e5;  // metres from the origin
    static constexpr double kMaxScale = 1e4;       // either sign
    static constexpr double kMaxAngle = 1e5;       // degrees, either sign

    explicit Transform(Object& owner) : owner_(owner) {}

    Vec3 localPosition{0, 0, 0};
    Quat localRotation{1, 0, 0, 0};
    Vec3 localScale{1, 1, 1};

    Vec3 position() const;
    void setPosition(const Vec3& world);
    Quat rotation() const;
    void setRotation(const Quat& world);
    Vec3 eulerAngles() const { return eulerFromQuat(rotation()); }
    void setEulerAngles(const Vec3& degrees) { setRotation(quatFromEuler(degrees)); }
    Vec3 localEulerAngles() const { return eulerFromQuat(localRotation); }
    void setLocalEulerAngles(const Vec3& degrees) { localRotation = quatFromEuler(degrees); }
    // Scale through the parents, ignoring skew.
    Vec3 lossyScale() const;

    Vec3 right() const { return rotation() * kRight; }
    Vec3 up() const { return rotation() * kUp; }
    Vec3 forward() const { return rotation() * kForward; }

    // Moves along the object's own axes (Self) or the world's.
    void translate(const Vec3& delta, Space space = Space::Self);
    // Turns about an axis through the object's own position (axis in own or world space).
    void rotate(const Vec3& axis, float degrees, Space space = Space::Self);
    void rotate(const Vec3& eulerDegrees, Space space = Space::Self);
    // Turns about the line through `point` along `axis` (world space): position and rotation.
    void rotateAround(const Vec3& point, const Vec3& axis, float degrees);
    void lookAt(const Vec3& target, const Vec3& worldUp = kUp);

    Mat4 localToWorld() const { return worldMatrix(); }
    // A number that changes whenever the world matrix does (a write to this transform's or a
    // parent's position, rotation or scale, or a new parent), and only then: what a system that
    // mirrors the scene compares to know nothing moved.
    uint64_t worldStamp() const;
    // worldStamp() for a pass over many objects that writes no transform from beginSweep() to its
    // end: a parent shared by many is looked at once in the pass, not once for each child.
    static uint64_t beginSweep();
    uint64_t worldStampInSweep(uint64_t sweep) const;
    // The same matrix without a copy; valid until this transform or a parent next changes.
    const Mat4& worldMatrix() const;
    Mat4 worldToLocal() const { return worldToLocalMatrix(); }
    // The inverse of worldMatrix(), kept beside it until it next changes: a child placed in world
    // space every frame (a wiggling piece, the ghost) would otherwise invert its parent's each time.
    const Mat4& worldToLocalMatrix() const;
    Vec3 transformPoint(const Vec3& p) const { return Vec3(worldMatrix() * Vec4(p, 1)); }
    Vec3 inverseTransformPoint(const Vec3& p) const { return Vec3(worldToLocalMatrix() * Vec4(p, 1)); }
    Vec3 transformDirection(const Vec3& d) const { return rotation() * d; }

    Object& object() const { return owner_; }

private:
    // The world matrix and what it was made from. The local values are public fields that scripts
    // write directly, so the cache checks them itself rather than trusting every writer to say so;
    // a parent's matrix is identified by its stamp, unique for every matrix ever made.
    struct WorldCache {
        Vec3 position{0, 0, 0};
        Quat rotation{1, 0, 0, 0};
        Vec3 scale{1, 1, 1};
        uint64_t parentStamp = 0;  // 0: a root
        uint64_t stamp = 0;        // 0: not made yet
        uint64_t sweep = 0;        // the last sweep that looked at `stamp`
        Mat4 matrix{1};
        uint64_t inverseStamp = 0;  // the stamp of the matrix `inverse` inverts; 0: none yet
        Mat4 inverse{1};
    };
    uint64_t validStamp() const;
    bool madeFrom(uint64_t parentStamp) const;  // the matrix held is the one these values make
    uint64_t remake(uint64_t parentStamp) const;
    Object& owner_;
    mutable WorldCache world_;
};

namespace detail {
// The component as a T, or nullptr: dynamic_cast's answer, remembered by the component's type
// number, since a type's layout never changes while the program runs. Type numbers past the
// table just ask dynamic_cast every time.
template <class T>
T* componentAs(Component* c) {
    if constexpr (std::is_same_v<T, Component>) {
        return c;
    } else {
        constexpr size_t kTypes = 512;
        enum : unsigned char { kUnknown, kNotA, kIsA };
        static std::atomic<unsigned char> known[kTypes];
        static std::atomic<std::ptrdiff_t> offsets[kTypes];  // of the T part, when it is one
        const size_t number = c->typeNumber();
        if (number < kTypes) {
            const unsigned char k = known[number].load(std::memory_order_acquire);
            if (k == kNotA) return nullptr;
            if (k == kIsA)
                return reinterpret_cast<T*>(reinterpret_cast<char*>(c) + offsets[number].load(std::memory_order_relaxed));
        }
        T* t = dynamic_cast<T*>(c);
        if (number < kTypes) {
            offsets[number].store(t ? reinterpret_cast<char*>(t) - reinterpret_cast<char*>(c) : 0,
                                  std::memory_order_relaxed);
            known[number].store(t ? kIsA : kNotA, std::memory_order_release);
        }
        return t;
    }
}
}  // namespace detail

class Object : public std::enable_shared_from_this<Object> {
public:
    Object(Engine& engine, std::string name);
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    ~Object();

    std::string name;
    std::string tag = "Untagged";
    int layer = 0;  // 0 to 31; 0 is the default layer

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Engine& engine() const { return engine_; }

    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const {
        TOVREL_DEBUG_CHECK(activeInHierarchy_ == activeThroughParents(),
                           "The cached active-in-hierarchy flag of " + path() + " is stale: an object's active flag "
                           "or parent changed without Object::refreshActiveInHierarchy");
        return activeInHierarchy_;
    }
    void setActive(bool active);

    Object* parent() const { return parent_; }
    // Keeps the world position and rotation when `keepWorld` is true.
    void setParent(Object* parent, bool keepWorld = true);
    size_t childCount() const { return children_.size(); }
    Object* child(size_t index) const;
    // Direct child by name; nullptr when absent.
    Object* find(std::string_view childName) const;
    // Path of child names separated by '/'.
    Object* findPath(std::string_view path) const;
    const std::vector<std::shared_ptr<Object>>& children() const { return children_; }
    int siblingIndex() const;
    // The path from the root, names joined by '/'.
    std::string path() const;

    template <class T, class... Args>
    T& addComponent(Args&&... args) {
        auto c = std::make_shared<T>(std::forward<Args>(args)...);
        T& ref = *c;
        attach(std::move(c));
        return ref;
    }
    // Adds a component made elsewhere (files, copies).
    Component& addComponent(std::shared_ptr<Component> c) { return attach(std::move(c)); }
    template <class T>
    T* getComponent() const {
        for (auto& c : components_)
            if (auto* t = detail::componentAs<T>(c.get()); t && !c->destroyPending()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = detail::componentAs<T>(c.get()); t && !c->destroyPending()) out.push_back(t);
        return out;
    }
    template <class T>
    T* getComponentInChildren() const {
        if (auto* t = getComponent<T>()) return t;
        for (auto& ch : children_)
            if (auto* t = ch->getComponentInChildren<T>()) return t;
        return nullptr;
    }
    const std::vector<std::shared_ptr<Component>>& components() const { return components_; }

    bool destroyPending() const { return destroyPending_; }
    bool persistent() const;
    uint64_t sequence() const { return seq_; }

private:
    friend class Engine;
    friend class Transform;
    Component& attach(std::shared_ptr<Component> c);
    bool activeThroughParents() const;
    // The one place that keeps activeInHierarchy_ true to the flags: call it for the object whose
    // active flag or parent changed; it updates the whole subtree.
    void refreshActiveInHierarchy();

    Engine& engine_;
    Transform transform_;
    bool active_ = true;
    bool activeInHierarchy_ = true;  // active_ here and in every parent
    bool destroyPending_ = false;
    bool destroyRequested_ = false;  // Engine::destroy was called on this very object
    bool removed_ = false;           // its destroy was applied: out of the scene, components gone
    Object* parent_ = nullptr;
    class Scene* scene_ = nullptr;  // the scene whose root holds this object's root
    uint64_t seq_ = 0;
    std::vector<std::shared_ptr<Object>> children_;
    std::vector<std::shared_ptr<Component>> components_;
};

template <class T>
T* Component::getComponent() const {
    return object_->getComponent<T>();
}

template <class T>
void Handle<T>::reset(T* raw) {
    if (!raw) {
        set(nullptr, nullptr, nullptr, nullptr);
        return;
    }
    if constexpr (std::is_base_of_v<Component, T>) {
        Component* c = raw;
        set(std::shared_ptr<void>(c->shared_from_this(), raw), c->objectPtr(), c,
            [](Component* x) -> void* { return dynamic_cast<T*>(x); });
    } else {
        set(std::shared_ptr<void>(raw->shared_from_this(), raw), raw, nullptr, nullptr);
    }
}

namespace detail {
template <class T>
bool HandleAssign<Handle<T>>::assign(void* f, Object* target) {
    auto& h = *static_cast<Handle<T>*>(f);
    if (!target) {
        h.reset();
        return true;
    }
    if constexpr (std::is_same_v<T, Object>) {
        h.reset(target);
        return true;
    } else {
        T* c = target->getComponent<T>();
        h.reset(c);
        return c != nullptr;
    }
}
}  // namespace detail

}  // namespace tovrel
