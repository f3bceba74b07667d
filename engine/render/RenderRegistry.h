#pragma once
// Each engine's live render components by type, in creation order, so a frame need not walk the
// whole tree and two engines (a test beside a tool, say) never see each other's components.
// Private to engine/render.
#include <algorithm>
#include <memory>
#include <vector>

#include "engine/scene/Engine.h"

namespace tovrel::detail {

template <class T>
struct RenderList {
    // Room for a busy level's (the ball shower's), so one that joins in the middle of play does not move it.
    RenderList() { items.reserve(256); }
    std::vector<T*> items;
};

// The engine's components of type T (empty before the first one is created).
template <class T>
const std::vector<T*>& renderList(const Engine& engine) {
    static const std::vector<T*> none;
    const RenderList<T>* list = engine.findModuleState<RenderList<T>>();
    return list ? list->items : none;
}

// One component's place in its engine's list: taken at onCreate, given up at onDestroy or when the
// component goes.
template <class T>
class RenderListEntry {
public:
    RenderListEntry() = default;
    RenderListEntry(const RenderListEntry&) = delete;
    RenderListEntry& operator=(const RenderListEntry&) = delete;
    ~RenderListEntry() { leave(); }

    void join(T* self, Engine& engine) {
        if (self_) return;
        auto list = engine.moduleState<RenderList<T>>();
        list->items.push_back(self);
        list_ = list;
        self_ = self;
    }
    void leave() {
        if (!self_) return;
        if (auto list = list_.lock()) std::erase(list->items, self_);
        self_ = nullptr;
    }

private:
    std::weak_ptr<RenderList<T>> list_;
    T* self_ = nullptr;
};

}  // namespace tovrel::detail
