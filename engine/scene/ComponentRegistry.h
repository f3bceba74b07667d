#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Component.h"

namespace tovrel {

// Component types by name, for scene files and tools. Each folder registers its own types in one
// explicit function (registerPhysicsComponents and so on), so a forgotten type fails loudly.
class ComponentRegistry {
public:
    using Factory = std::function<std::shared_ptr<Component>()>;

    template <class T>
    void add() {
        factories_[T::kTypeName] = [] { return std::make_shared<T>(); };
    }
    bool has(const std::string& name) const { return factories_.count(name) != 0; }
    // nullptr for an unknown name.
    std::shared_ptr<Component> create(const std::string& name) const {
        auto it = factories_.find(name);
        return it == factories_.end() ? nullptr : it->second();
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (auto& [n, f] : factories_) out.push_back(n);
        return out;
    }

    // The registry the game and its tools use.
    static ComponentRegistry& global() {
        static ComponentRegistry r;
        return r;
    }

private:
    std::map<std::string, Factory> factories_;
};

}  // namespace tovrel
