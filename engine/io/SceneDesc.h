#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Scene.h"

namespace tovrel {

class Object;

// One object of a parsed scene or prefab, before it exists in an engine. Its components are made and
// their fields already set; references wait in SceneDesc::references until the objects exist.
struct ComponentDesc {
    std::shared_ptr<Component> component;
    bool enabled = true;
};

struct NodeDesc {
    std::string name;
    std::string tag = "Untagged";
    int layer = 0;
    bool active = true;
    Vec3 position{0, 0, 0};
    Quat rotation{1, 0, 0, 0};
    Vec3 scale{1, 1, 1};
    std::vector<ComponentDesc> components;
    std::vector<std::unique_ptr<NodeDesc>> children;
    NodeDesc* parent = nullptr;
    std::string prefab;  // the prefab this node was placed from, if any
};

// A reference field waiting for its target: a path inside the scene (or, in a prefab, inside the
// prefab's own objects) and how to point the field at the object once it exists.
struct ReferenceDesc {
    const void* fieldKey = nullptr;  // the described field it sets; an override replaces it
    NodeDesc* base = nullptr;        // paths start here; null means at the scene's roots
    std::string path;
    std::string file;
    std::string pointer;
    std::string wanted;  // e.g. "a Text component", for messages
    // Whether a node can be the target; empty when only the engine can tell.
    std::function<bool(const NodeDesc&)> accepts;
    // Points the field at the object; false when the object lacks the wanted component.
    std::function<bool(Object*)> assign;
    NodeDesc* target = nullptr;  // set once resolved
};

// A parsed scene: its objects, the references between them and the assets it made.
struct SceneDesc {
    std::string file;
    std::vector<std::unique_ptr<NodeDesc>> roots;
    std::vector<ReferenceDesc> references;
    std::optional<float> physicsStep;
    std::optional<SceneBounds> bounds;
    std::size_t objects = 0;  // counted as the load expands its prefabs
    // Assets made for this load and shared by name inside it (materials and the like), so one
    // scene's changes to a material never leak into the next load.
    std::map<std::pair<std::type_index, std::string>, std::shared_ptr<void>> assets;
};

}  // namespace tovrel
