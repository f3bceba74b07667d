#pragma once
#include <string>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/io/FieldCodec.h"
#include "engine/scene/Object.h"

namespace tovrel {

// Field codecs by the field's C++ type: the one place that says how each type reads from and writes
// to content files. A described field whose type is missing here fails to load with its type named.
class CodecRegistry {
public:
    void add(std::type_index type, FieldCodec codec) { codecs_[type] = std::move(codec); }
    template <class T>
    void add(FieldCodec codec) {
        FieldCodec& stored = codecs_[std::type_index(typeid(T))];
        stored = std::move(codec);
        byField_[fieldTypeOf<T>()] = &stored;
    }
    const FieldCodec* find(std::type_index type) const {
        auto it = codecs_.find(type);
        return it == codecs_.end() ? nullptr : &it->second;
    }
    // The codec of a described field's type. Loading asks this once per field, and a type's name
    // is slow to hash, so codecs added by their C++ type are found by its FieldType first.
    const FieldCodec* find(const FieldType* type) const {
        auto it = byField_.find(type);
        return it != byField_.end() ? it->second : find(type->type);
    }
    bool has(std::type_index type) const { return codecs_.count(type) != 0; }

    // std::vector<T> as a JSON array, from T's codec (which must be added first).
    template <class T>
    void addVectorOf();
    // An enum by the names of its values; also adds std::vector<E>.
    template <class E>
    void addEnum(std::string typeName, std::vector<std::pair<std::string, E>> values);
    // Handle<T> and std::vector<Handle<T>> by path; for a component type the target object must carry
    // a T. (Handle fields of types not added here still load, checked when the scene is built.)
    template <class T>
    void addHandle();
    // A shared asset by name; `resolve` fails through the context when the name is unknown.
    template <class T>
    void addAsset(std::string typeName,
                  std::function<std::shared_ptr<T>(const std::string& name, DecodeContext&, const std::string& pointer)> resolve,
                  std::function<std::string(const T&)> nameOf);

    // Readable C++ name of a type, for messages.
    static std::string typeName(std::type_index type);

    // The codecs the game uses: the built-ins and every engine module's types.
    static CodecRegistry& global();

private:
    std::unordered_map<std::type_index, FieldCodec> codecs_;
    // Into codecs_, whose elements stay put as it grows.
    std::unordered_map<const FieldType*, const FieldCodec*> byField_;
};

// bool, numbers, strings, vectors, rotations, colours, curves, object handles and lists of them.
void addCoreCodecs(CodecRegistry& r);
// The types of the engine modules (EngineCodecs.cpp; render's in RenderCodecs.cpp).
void addEngineCodecs(CodecRegistry& r);
void addRenderCodecs(CodecRegistry& r);

template <class T>
void CodecRegistry::addVectorOf() {
    const FieldCodec* inner = find(std::type_index(typeid(T)));
    if (!inner) return;
    FieldCodec element = *inner;
    add<std::vector<T>>(FieldCodec{
        "list of " + element.typeName,
        [element](const Json& v, void* f, DecodeContext& ctx, const std::string& ptr, const FieldOptions& opt) {
            if (!v.is_array()) ctx.fail(ptr, "expected an array, got " + io::kindOf(v));
            auto& out = *static_cast<std::vector<T>*>(f);
            std::vector<T> values(v.size());
            std::string at = ptr;
            for (size_t i = 0; i < v.size(); ++i) {
                io::PointerPart part(at, i);
                element.decode(v[i], &values[i], ctx, at, opt);
            }
            out = std::move(values);
        },
        [element](const void* f, const EncodeContext& ctx) {
            Json arr = Json::array();
            for (const T& x : *static_cast<const std::vector<T>*>(f)) arr.push_back(element.encode(&x, ctx));
            return arr;
        }});
}

template <class E>
void CodecRegistry::addEnum(std::string typeName, std::vector<std::pair<std::string, E>> values) {
    add<E>(FieldCodec{
        typeName,
        [values](const Json& v, void* f, DecodeContext& ctx, const std::string& ptr, const FieldOptions&) {
            std::string list;
            for (auto& [n, e] : values) list += (list.empty() ? "\"" : ", \"") + n + "\"";
            if (!v.is_string()) ctx.fail(ptr, "expected one of " + list + ", got " + io::kindOf(v));
            const std::string& s = v.get_ref<const std::string&>();
            for (auto& [n, e] : values)
                if (n == s) {
                    *static_cast<E*>(f) = e;
                    return;
                }
            ctx.fail(ptr, "expected one of " + list + ", got \"" + s + "\"");
        },
        [values](const void* f, const EncodeContext&) {
            E e = *static_cast<const E*>(f);
            for (auto& [n, x] : values)
                if (x == e) return Json(n);
            return Json(static_cast<long long>(e));
        }});
    addVectorOf<E>();
}

template <class T>
void CodecRegistry::addHandle() {
    std::string wanted;
    std::function<bool(const NodeDesc&)> accepts;
    if constexpr (std::is_same_v<T, Object>) {
        wanted = "an object";
    } else {
        if constexpr (requires { T::kTypeName; }) {
            wanted = std::string("a ") + T::kTypeName + " component";
        } else {
            wanted = "a component of type " + typeName(typeid(T));
        }
        accepts = [](const NodeDesc& n) {
            for (auto& c : n.components)
                if (dynamic_cast<T*>(c.component.get())) return true;
            return false;
        };
    }
    add<Handle<T>>(FieldCodec{
        "reference",
        [wanted, accepts](const Json& v, void* f, DecodeContext& ctx, const std::string& ptr, const FieldOptions&) {
            auto& h = *static_cast<Handle<T>*>(f);
            h.reset();
            if (v.is_null()) return;
            if (!v.is_string()) ctx.fail(ptr, "expected a path like \"HUD/Chronometer\" or null, got " + io::kindOf(v));
            ctx.addReference(v.get_ref<const std::string&>(), ptr, wanted, accepts,
                             [f](Object* o) { return detail::HandleAssign<Handle<T>>::assign(f, o); });
        },
        [](const void* f, const EncodeContext& ctx) {
            const auto& h = *static_cast<const Handle<T>*>(f);
            Object* o = h.targetObject();
            if (!o || !ctx.pathOf) return Json(nullptr);
            auto p = ctx.pathOf(o);
            return p ? Json(*p) : Json(nullptr);
        }});
    addVectorOf<Handle<T>>();
}

template <class T>
void CodecRegistry::addAsset(
    std::string typeName,
    std::function<std::shared_ptr<T>(const std::string& name, DecodeContext&, const std::string& pointer)> resolve,
    std::function<std::string(const T&)> nameOf) {
    add<std::shared_ptr<T>>(FieldCodec{
        typeName,
        [resolve, typeName](const Json& v, void* f, DecodeContext& ctx, const std::string& ptr, const FieldOptions&) {
            auto& out = *static_cast<std::shared_ptr<T>*>(f);
            if (v.is_null()) {
                out.reset();
                return;
            }
            if (!v.is_string()) ctx.fail(ptr, "expected the name of a " + typeName + " or null, got " + io::kindOf(v));
            out = resolve(v.get_ref<const std::string&>(), ctx, ptr);
        },
        [nameOf](const void* f, const EncodeContext&) {
            const auto& p = *static_cast<const std::shared_ptr<T>*>(f);
            return p ? Json(nameOf(*p)) : Json(nullptr);
        }});
    addVectorOf<std::shared_ptr<T>>();
}

}  // namespace tovrel
