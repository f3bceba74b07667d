/*
 * Keeps scene builders in a map by name; adding a name again replaces its builder.
 */
#include "engine/scene/SceneRegistry.h"

namespace tovrel {

void SceneRegistry::add(const std::string& name, Builder builder) { builders_[name] = std::move(builder); }
void SceneRegistry::remove(const std::string& name) { builders_.erase(name); }

// The pointer leads into the map, so it is good only until that name is removed or the registry
// cleared.
const SceneRegistry::Builder* SceneRegistry::find(const std::string& name) const {
    auto it = builders_.find(name);
    return it == builders_.end() ? nullptr : &it->second;
}

std::vector<std::string> SceneRegistry::names() const {
    std::vector<std::string> out;
    for (auto& [name, b] : builders_) out.push_back(name);
    return out;
}

}  // namespace tovrel
