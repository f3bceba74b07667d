#pragma once
#include <memory>
#include <string>

#include "engine/io/CodecRegistry.h"
#include "engine/io/ContentLibrary.h"
#include "engine/io/SceneDesc.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/SceneRegistry.h"

namespace tovrel {

class Engine;
class Scene;

// Reads scene and prefab files into objects. Loading runs in two steps: parse builds every object,
// component and field without an engine and resolves every reference, so all faults surface before
// anything exists; build then creates the objects inside a scene builder. A file with a fault throws
// ContentError (a SceneLoadError) naming the file and the JSON pointer.
class SceneLoader {
public:
    // Objects inside objects, counting the objects of placed prefabs.
    static constexpr int kMaxDepth = 32;
    // Prefabs placed inside prefabs.
    static constexpr int kMaxPrefabDepth = 8;
    // Objects one scene may expand to, prefabs' objects counted as they are placed: a few
    // prefabs placing each other ten times over would otherwise make millions.
    static constexpr std::size_t kMaxObjects = 100000;

    explicit SceneLoader(std::shared_ptr<const ContentLibrary> library,
                         const ComponentRegistry& components = ComponentRegistry::global(),
                         const CodecRegistry& codecs = CodecRegistry::global());

    SceneDesc parseScene(const std::string& name) const;
    SceneDesc parseSceneDocument(const Json& doc, const std::string& displayFile) const;
    // A prefab alone, as the single root of a scene.
    SceneDesc parsePrefab(const std::string& name) const;
    // Creates the parsed objects in the scene being built and points their references. Uses up `desc`.
    void build(SceneDesc& desc, Engine& engine, Scene& scene) const;
    // A builder for the engine's scene registry that parses and builds the named scene file.
    SceneRegistry::Builder builder(const std::string& name) const;

    const ContentLibrary& library() const { return *library_; }
    const ComponentRegistry& components() const { return components_; }
    const CodecRegistry& codecs() const { return codecs_; }

    // Sets one described field of a parsed component from JSON (also used for prefab overrides).
    void decodeField(ComponentDesc& comp, const std::string& key, const Json& value, DecodeContext& ctx,
                     const std::string& pointer) const;
    // The fields of a component as JSON, by its description; handles become paths through `ctx`.
    Json encodeComponent(Component& c, const EncodeContext& ctx) const;

private:
    void decodeField(ComponentDesc& comp, const std::vector<FieldRef>& fields, const std::string& key, const Json& value,
                     DecodeContext& ctx, const std::string& pointer, bool setAgain) const;
    // `ptr` is the JSON pointer of `j`: one buffer for the walk, grown and cut back as it goes.
    void parseObject(const Json& j, NodeDesc& node, DecodeContext& ctx, std::string& ptr, int depth,
                     bool prefabRoot) const;
    void placePrefab(const Json& j, NodeDesc& node, DecodeContext& ctx, std::string& ptr, int depth) const;
    void parseTransform(const Json& j, NodeDesc& node, DecodeContext& ctx, std::string& ptr) const;
    void readSettings(const Json* tag, const Json* layer, const Json* active, NodeDesc& node, DecodeContext& ctx,
                      std::string& ptr) const;
    void parseComponents(const Json& j, NodeDesc& node, DecodeContext& ctx, std::string& ptr) const;
    void parseChildren(const Json& j, NodeDesc& node, DecodeContext& ctx, std::string& ptr, int depth) const;
    void parseContents(const Json* components, const Json* children, NodeDesc& node, DecodeContext& ctx,
                       std::string& ptr, int depth) const;
    void applyOverride(NodeDesc& root, const std::string& prefab, const std::string& key, const Json& value,
                       DecodeContext& ctx, const std::string& ptr) const;
    void resolveReferences(SceneDesc& desc) const;
    // The codec of a type the core codecs hold, as the registry has it now.
    template <class T>
    const FieldCodec& codecOf() const;

    std::shared_ptr<const ContentLibrary> library_;
    const ComponentRegistry& components_;
    const CodecRegistry& codecs_;
};

}  // namespace tovrel
