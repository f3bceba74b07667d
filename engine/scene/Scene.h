#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/math/Math.h"

namespace tovrel {

class Object;

// A box in world space, corners included.
struct SceneBounds {
    Vec3 min{0};
    Vec3 max{0};
};

// The objects of one loaded scene. The engine owns the active scene and the persistent root.
class Scene {
public:
    explicit Scene(std::string name) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }
    const std::vector<std::shared_ptr<Object>>& roots() const { return roots_; }
    // The scene's physics step in seconds of game time, when it sets one.
    std::optional<float> physicsStep;
    // The box the scene declares its play to stay within, when it declares one.
    std::optional<SceneBounds> bounds;

private:
    friend class Engine;
    friend class Object;
    std::string name_;
    std::vector<std::shared_ptr<Object>> roots_;
};

}  // namespace tovrel
