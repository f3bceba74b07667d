// Copies of objects: instantiating a subtree, and renewing a destroyed copy in place.
#include <cassert>
#include <utility>
#include <vector>

#include "engine/scene/Engine.h"

namespace tovrel {

namespace {
// Collects the field addresses of one component, in description order.
class FieldCollector final : public Describer {
public:
    // Only addresses are gathered here, so a collector is useful just as long as the described
    // component stays alive and in place.
    void visitField(const FieldRef& f) override { fields.push_back(f); }
    std::vector<FieldRef> fields;
};
}  // namespace

// Works depth first: each object enters `map` before its children, which puts the root's pair at
// the front. Components and children waiting for destruction are left out. Handles among the
// copied fields may still point into the source until instantiate() remaps them, which needs the
// finished map.
void Engine::copySubtree(const Object& src, Object* parent, std::vector<std::pair<const Object*, Object*>>& map) {
    Object& dst = createObject(src.name, parent);
    dst.tag = src.tag;
    dst.layer = src.layer;
    dst.active_ = src.active_;
    // active_ was written directly, so the cached flag has to be settled here. dst has no children
    // yet, and each child copied later reads this flag from its parent.
    dst.refreshActiveInHierarchy();
    dst.transform_.localPosition = src.transform_.localPosition;
    dst.transform_.localRotation = src.transform_.localRotation;
    dst.transform_.localScale = src.transform_.localScale;
    map.emplace_back(&src, &dst);
    for (auto& c : src.components_) {
        if (c->destroyPending_) continue;
        auto copy = c->createEmpty();
        copy->enabled = c->enabled;
        // Both components have the same type and list their fields in the same order, so index i
        // names the same field in each. The loop checks both sizes because the assert is gone in
        // release builds.
        FieldCollector from, to;
        c->describe(from);
        copy->describe(to);
        assert(from.fields.size() == to.fields.size());
        for (size_t i = 0; i < from.fields.size() && i < to.fields.size(); ++i)
            to.fields[i].type->copy(to.fields[i].ptr, from.fields[i].ptr);
        // Added only after the fields are filled, since attaching reports the component to the
        // engine.
        dst.addComponent(std::move(copy));
    }
    for (auto& ch : src.children_)
        if (!ch->destroyPending_) copySubtree(*ch, &dst, map);
}

namespace {
// A reference of a copy that points into the copied subtree now points at the copy there.
void remapIntoCopy(HandleBase& h, const std::vector<std::pair<const Object*, Object*>>& map) {
    // An expired handle gives nullptr here, and a target outside the subtree is not found in the
    // map. Both leave the handle as it is, so a copy goes on sharing outside objects with its
    // original.
    Object* target = h.targetObject();
    Object* copy = nullptr;
    if (target)
        for (auto& [s, d] : map)
            if (s == target) {
                copy = d;
                break;
            }
    if (!copy) return;
    if (!h.isComponentHandle()) {
        h.retargetObject(copy);
        return;
    }
    Component* tc = h.targetComponent();
    const auto& srcComps = target->components();
    // i runs over all source components, j only over those that were copied. With source
    // components A, B (being destroyed) and C, a handle to C is found at i = 2 with j = 1, which
    // is C's place in the copy. A handle to B itself is never matched and stays unchanged.
    for (size_t i = 0, j = 0; i < srcComps.size(); ++i) {
        if (srcComps[i]->destroyPending()) continue;
        if (srcComps[i].get() == tc) {
            if (j < copy->components().size()) h.retargetComponent(copy->components()[j].get());
            break;
        }
        ++j;
    }
}
}  // namespace

// The same for a renewed copy, through the layouts: only fields that may hold handles are walked.
void Engine::remapHandles(const std::vector<std::pair<const Object*, Object*>>& map) {
    // Needs the complete map, because an object's handle may point at one that was renewed after
    // it.
    for (auto& [src, dst] : map) {
        for (auto& c : dst->components_) {
            const FieldLayout& layout = layoutOf(*c);
            if (!layout.holdsHandles) continue;
            char* base = reinterpret_cast<char*>(c.get());
            for (auto& [type, offset] : layout.fields)
                if (type->holdsHandles)
                    type->forEachHandle(base + offset, [&](HandleBase& h) { remapIntoCopy(h, map); });
        }
    }
}

// Describes a type once and then answers from the table, so all components of one type must
// describe the same fields. Offsets count from the Component part, which is why callers add them
// to a Component address. The type number is set by Object::attach at the latest, so `c` must have
// been attached. Do not keep the reference across a call for another type, as the resize may move
// the entries.
const Engine::FieldLayout& Engine::layoutOf(Component& c) {
    const size_t n = c.typeNumber();
    if (n >= layouts_.size()) layouts_.resize(n + 1);
    FieldLayout& layout = layouts_[n];
    if (layout.known) return layout;
    FieldCollector fields;
    c.describe(fields);
    const char* base = reinterpret_cast<const char*>(&c);
    for (const FieldRef& f : fields.fields) {
        layout.fields.emplace_back(f.type, static_cast<const char*>(f.ptr) - base);
        layout.holdsHandles = layout.holdsHandles || f.type->holdsHandles;
    }
    layout.known = true;
    return layout;
}

// Tells whether `b` has exactly the components and children a copy of `a` would get, in the same
// order. Only a's pending parts are skipped: live types 3 and 5 with a pending 4 between them
// match a `b` holding 3, 5, but not one holding 5, 3.
bool Engine::sameShape(const Object& a, const Object& b) const {
    size_t ca = 0;
    for (auto& c : a.components_) {
        if (c->destroyPending_) continue;
        if (ca >= b.components_.size() || b.components_[ca]->typeNumber() != c->typeNumber()) return false;
        ++ca;
    }
    if (ca != b.components_.size()) return false;
    size_t ch = 0;
    for (auto& child : a.children_) {
        if (child->destroyPending_) continue;
        if (ch >= b.children_.size() || !sameShape(*child, *b.children_[ch])) return false;
        ++ch;
    }
    return ch == b.children_.size();
}

// copySubtree's work done over a kept copy, in the same order, so creation numbers come out alike.
void Engine::renewSubtree(Object& dst, const Object& src, Object* parent) {
    dst.name = src.name;
    dst.tag = src.tag;
    dst.layer = src.layer;
    dst.active_ = src.active_;
    dst.destroyPending_ = false;
    dst.destroyRequested_ = false;
    dst.removed_ = false;
    // A fresh number makes the renewed object count as newly created, not as old as its first
    // life.
    dst.seq_ = nextSeq_++;
    dst.parent_ = parent;
    dst.transform_.localPosition = src.transform_.localPosition;
    dst.transform_.localRotation = src.transform_.localRotation;
    dst.transform_.localScale = src.transform_.localScale;
    renewMap_.emplace_back(&src, &dst);
    size_t i = 0;
    for (auto& from : src.components_) {
        if (from->destroyPending_) continue;
        // i moves on only for live source components, as in sameShape(), whose success is what
        // keeps this index and the child index below in range.
        Component& c = *dst.components_[i++];
        // Delayed calls left from the component's earlier life must not reach it in the new one.
        time_.cancelInvoke(c);
        c.created_ = c.started_ = c.destroyPending_ = c.destroyRequested_ = c.inDispatch_ = false;
        c.enabled = from->enabled;
        const char* s = reinterpret_cast<const char*>(from.get());
        char* d = reinterpret_cast<char*>(&c);
        // The type numbers were found equal, so one layout gives the offsets for both source and
        // copy.
        for (auto& [type, offset] : layoutOf(c).fields) type->copy(d + offset, s + offset);
        // onRenew() sees the copied field values, but handles into the subtree still point at the
        // original: remapHandles() runs after the whole subtree is done.
        c.onRenew();
        componentAttached(c);
    }
    size_t k = 0;
    for (auto& child : src.children_)
        if (!child->destroyPending_) renewSubtree(*dst.children_[k++], *child, &dst);
}

Object* Engine::renew(Object& destroyed, const Object& original, const Vec3& position, const Quat& rotation) {
    return renewPlaced(destroyed, original, &position, &rotation);
}

Object* Engine::renew(Object& destroyed, const Object& original) {
    return renewPlaced(destroyed, original, nullptr, nullptr);
}

Object* Engine::renewPlaced(Object& destroyed, const Object& original, const Vec3* position, const Quat* rotation) {
    // Only a removed object without a parent and of matching shape can be renewed. The test comes
    // before any change, so on nullptr the object is untouched and the caller can instantiate
    // instead.
    if (!destroyed.removed_ || destroyed.parent_ || !sameShape(original, destroyed)) return nullptr;
    // Holds component creation back until handles, scene and placement are settled. It is a count,
    // so holds can nest.
    ++holdCreate_;
    renewMap_.clear();
    renewSubtree(destroyed, original, nullptr);
    remapHandles(renewMap_);
    Scene* target = building_ ? building_ : scene_.get();
    destroyed.scene_ = target;
    target->roots_.push_back(destroyed.shared_from_this());
    destroyed.refreshActiveInHierarchy();
    // The renewed object is a root, so these world values become its local ones directly.
    if (position) destroyed.transform().setPosition(*position);
    if (rotation) destroyed.transform().setRotation(*rotation);
    --holdCreate_;
    flushDeferredCreates();
    return &destroyed;
}

Object& Engine::instantiate(const Object& original, Object* parent) {
    ++holdCreate_;
    std::vector<std::pair<const Object*, Object*>> map;
    copySubtree(original, parent, map);
    // A second pass, because a handle in an early object may point at an object copied later.
    for (auto& [src, dst] : map) {
        for (auto& c : dst->components_) {
            FieldCollector fields;
            c->describe(fields);
            for (auto& f : fields.fields) f.type->forEachHandle(f.ptr, [&](HandleBase& h) { remapIntoCopy(h, map); });
        }
    }
    Object& root = *map.front().second;
    --holdCreate_;
    flushDeferredCreates();
    return root;
}

Object& Engine::instantiate(const Object& original, const Vec3& position, const Quat& rotation, Object* parent) {
    // Place before the components are created, so their set-up sees the final position.
    ++holdCreate_;
    // The inner call takes the count from 1 to 2 and back to 1, so the hold still stands while the
    // root is placed.
    Object& root = instantiate(original, parent);
    root.transform().setPosition(position);
    root.transform().setRotation(rotation);
    --holdCreate_;
    flushDeferredCreates();
    return root;
}

}  // namespace tovrel
