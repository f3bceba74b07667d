#pragma once
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace tovrel {

class Engine;
class Scene;

// Raised by a scene builder that cannot build its scene; the engine then stays where it was.
class SceneLoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The scenes that can be loaded, by name. A builder fills an empty scene through the engine's
// object creation; it may throw SceneLoadError.
class SceneRegistry {
public:
    using Builder = std::function<void(Engine&, Scene&)>;

    void add(const std::string& name, Builder builder);
    void remove(const std::string& name);
    bool canLoad(const std::string& name) const { return builders_.count(name) != 0; }
    const Builder* find(const std::string& name) const;
    std::vector<std::string> names() const;
    void clear() { builders_.clear(); }

private:
    std::map<std::string, Builder> builders_;
};

}  // namespace tovrel
