#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/io/ContentLibrary.h"
#include "engine/io/SceneDesc.h"
#include "engine/scene/Describe.h"

namespace tovrel {

class CodecRegistry;
class ComponentRegistry;

// What a codec needs while reading one value: where it is (for errors), where references start, and
// the assets of the load in progress.
class DecodeContext {
public:
    DecodeContext(SceneDesc& scene, const ContentLibrary* library, const CodecRegistry& codecs,
                  const ComponentRegistry& components, std::string file, NodeDesc* base)
        : scene_(scene), library_(library), codecs_(codecs), components_(components), file_(std::move(file)), base_(base) {}

    const std::string& file() const { return file_; }
    NodeDesc* base() const { return base_; }
    SceneDesc& scene() const { return scene_; }
    const ContentLibrary* library() const { return library_; }
    const CodecRegistry& codecs() const { return codecs_; }
    const ComponentRegistry& components() const { return components_; }
    // The same load, reading another file (a material, a prefab) whose references start at `base`.
    DecodeContext withFile(std::string file, NodeDesc* base) const {
        DecodeContext c(scene_, library_, codecs_, components_, std::move(file), base);
        c.fieldKey = fieldKey;
        c.prefabStack = prefabStack;
        return c;
    }

    [[noreturn]] void fail(const std::string& pointer, const std::string& message) const;

    // Records a reference to resolve once every object of the scene is known.
    void addReference(const std::string& path, const std::string& pointer, std::string wanted,
                      std::function<bool(const NodeDesc&)> accepts, std::function<bool(Object*)> assign) const;

    // An asset made once per load and shared by name within it.
    template <class T>
    std::shared_ptr<T> asset(const std::string& name, const std::function<std::shared_ptr<T>()>& make) const {
        auto key = std::make_pair(std::type_index(typeid(T)), name);
        auto it = scene_.assets.find(key);
        if (it != scene_.assets.end()) return std::static_pointer_cast<T>(it->second);
        std::shared_ptr<T> made = make();
        scene_.assets[key] = made;
        return made;
    }

    // The described field being read; references made while reading it belong to it.
    const void* fieldKey = nullptr;
    // Prefabs being expanded, outermost first (cycle detection).
    std::vector<std::string> prefabStack;

private:
    SceneDesc& scene_;
    const ContentLibrary* library_;
    const CodecRegistry& codecs_;
    const ComponentRegistry& components_;
    std::string file_;
    NodeDesc* base_;
};

// What a codec needs while writing one value: how to name an object by path.
struct EncodeContext {
    // The path of an object inside the scene being written; nullopt when it lies outside.
    std::function<std::optional<std::string>(const Object*)> pathOf;
};

// Reads and writes one field type.
struct FieldCodec {
    std::string typeName;
    std::function<void(const Json& value, void* field, DecodeContext& ctx, const std::string& pointer,
                       const FieldOptions& options)>
        decode;
    std::function<Json(const void* field, const EncodeContext& ctx)> encode;
};

namespace io {
// "a string", "an array" ...: how a JSON value reads in a message.
std::string kindOf(const Json& v);
std::string formatNumber(double v);
// Checks a number against the field's range and finiteness; fails through ctx.
void checkNumber(double v, DecodeContext& ctx, const std::string& pointer, const FieldOptions& options);
float readFloat(const Json& v, DecodeContext& ctx, const std::string& pointer, const FieldOptions& options = {});
// Element `i` of an array, as readFloat reads it; its pointer ("pointer/i") is made only for a failure.
float readFloatAt(const Json& array, std::size_t i, DecodeContext& ctx, const std::string& pointer,
                  const FieldOptions& options = {});
std::string escapePointer(const std::string& key);

// Adds one part to a JSON pointer for as long as it lives. One buffer serves a whole walk down a
// file instead of a new string per element; a pointer is copied only where it is kept or reported.
class PointerPart {
public:
    PointerPart(std::string& pointer, std::string_view key);
    PointerPart(std::string& pointer, std::size_t index);
    ~PointerPart() { pointer_.resize(size_); }
    PointerPart(const PointerPart&) = delete;
    PointerPart& operator=(const PointerPart&) = delete;

private:
    std::string& pointer_;
    std::size_t size_;
};
}  // namespace io

}  // namespace tovrel
