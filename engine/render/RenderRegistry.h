#pragma once
// Live render components by type, in creation order, so a frame need not walk the whole tree.
// Private to engine/render.
#include <algorithm>
#include <vector>

namespace tovrel::detail {

template <class T>
class RenderList {
public:
    static std::vector<T*>& items() {
        static std::vector<T*> list;
        return list;
    }
    static void add(T* c, bool& registered) {
        if (registered) return;
        items().push_back(c);
        registered = true;
    }
    static void remove(T* c, bool& registered) {
        if (!registered) return;
        auto& v = items();
        auto it = std::find(v.begin(), v.end(), c);
        if (it != v.end()) v.erase(it);
        registered = false;
    }
};

}  // namespace tovrel::detail
