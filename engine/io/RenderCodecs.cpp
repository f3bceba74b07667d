/*
 * Registers codecs for the render types: enums by value name, gradients as key lists, materials
 * and meshes by name. Gradients are built on the registry's Color codec, so that one must be added
 * before addRenderCodecs runs. A material name is looked up among the library's files first and
 * then among materials registered in code, while a mesh name is looked up only in Meshes. A name
 * found nowhere fails through the decode context, which throws, so those resolvers need no final
 * return.
 */
#include "engine/io/CodecRegistry.h"
#include "engine/io/MaterialFile.h"
#include "engine/render/Gradient.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/ParticleSystem.h"

namespace tovrel {

namespace {

using io::kindOf;

std::string joinNames(const std::vector<std::string>& names) {
    std::string out;
    for (auto& n : names) out += (out.empty() ? "" : ", ") + n;
    return out.empty() ? "none" : out;
}

// {"colors": [[time, colour], ...], "alphas": [[time, alpha], ...]}, or one colour for a constant.
FieldCodec gradientCodec(const CodecRegistry& r) {
    // Copied, and captured by value below, so the gradient codec keeps working on its own whatever
    // later happens to the registry's entry. The result of find is dereferenced directly, hence
    // the need for Color to be present.
    FieldCodec color = *r.find(typeid(Color));
    return FieldCodec{
        "gradient",
        [color](const Json& v, void* f, DecodeContext& ctx, const std::string& ptr, const FieldOptions&) {
            auto& g = *static_cast<Gradient*>(f);
            // Either form is handed to the Color codec, which decides whether it is a valid
            // colour.
            if (v.is_string() || v.is_array()) {
                Color c;
                color.decode(v, &c, ctx, ptr, {});
                g = Gradient::constant(c);
                return;
            }
            if (!v.is_object())
                ctx.fail(ptr, "expected a gradient {\"colors\": [[time, colour]...], \"alphas\": [[time, alpha]...]} or a "
                              "colour, got " + kindOf(v));
            // Keys are gathered in local lists and reach the gradient only once all of them have
            // decoded, so a failure part way leaves the field as it was. If "colors" or "alphas"
            // is absent, its list is passed on empty.
            std::vector<GradientColorKey> colors;
            std::vector<GradientAlphaKey> alphas;
            for (auto it = v.begin(); it != v.end(); ++it) {
                std::string p = ptr + "/" + io::escapePointer(it.key());
                bool isColors = it.key() == "colors";
                if (!isColors && it.key() != "alphas")
                    ctx.fail(p, "unknown key \"" + it.key() + "\" of a gradient (expected colors, alphas)");
                if (!it->is_array()) ctx.fail(p, "expected an array of [time, value] keys, got " + kindOf(*it));
                for (size_t i = 0; i < it->size(); ++i) {
                    const Json& k = (*it)[i];
                    // With ptr "/fill", the second colour key is at "/fill/colors/1", its time at
                    // "/fill/colors/1/0" and its colour at "/fill/colors/1/1".
                    std::string kp = p + "/" + std::to_string(i);
                    if (!k.is_array() || k.size() != 2)
                        ctx.fail(kp, std::string("expected a key as [time, ") + (isColors ? "colour" : "alpha") + "], got " +
                                         kindOf(k));
                    float t = io::readFloat(k[0], ctx, kp + "/0", range(0, 1));
                    if (isColors) {
                        Color c;
                        color.decode(k[1], &c, ctx, kp + "/1", {});
                        // The file puts time first but the key structs put it last, so [0.5,
                        // colour] is stored as {colour, 0.5}.
                        colors.push_back({c, t});
                    } else {
                        alphas.push_back({io::readFloat(k[1], ctx, kp + "/1", range(0, 1)), t});
                    }
                }
            }
            g.setKeys(std::move(colors), std::move(alphas));
        },
        [color](const void* f, const EncodeContext& ctx) {
            // Writing always gives the object form, so a gradient read from a single colour comes
            // back as key lists.
            const auto& g = *static_cast<const Gradient*>(f);
            Json colors = Json::array(), alphas = Json::array();
            for (auto& k : g.colorKeys()) colors.push_back(Json::array({k.time, color.encode(&k.color, ctx)}));
            for (auto& k : g.alphaKeys()) alphas.push_back(Json::array({k.time, k.alpha}));
            return Json{{"colors", colors}, {"alphas", alphas}};
        }};
}

}  // namespace

void addRenderCodecs(CodecRegistry& r) {
    r.addEnum<BlendMode>("blend mode", {{"Opaque", BlendMode::Opaque},
                                        {"Transparent", BlendMode::Transparent},
                                        {"Additive", BlendMode::Additive}});
    r.addEnum<SimulationSpace>("simulation space", {{"Local", SimulationSpace::Local}, {"World", SimulationSpace::World}});
    r.add<Gradient>(gradientCodec(r));
    // Must follow the add of Gradient: addVectorOf copies the element codec and does nothing when
    // it finds none.
    r.addVectorOf<Gradient>();
    // A material file of that name, made afresh for each load and shared within it; otherwise one
    // that code registered under the name.
    r.addAsset<Material>(
        "material",
        [](const std::string& name, DecodeContext& ctx, const std::string& ptr) -> std::shared_ptr<Material> {
            // A file takes precedence over a material that code registered under the same name.
            // The library may be null, in which case only registered materials are tried.
            if (ctx.library() && ctx.library()->has(ContentKind::Material, name)) {
                const CodecRegistry& codecs = ctx.codecs();
                // The reader runs only when this load has no Material stored under the name yet,
                // so two fields naming the same file get the same pointer.
                return ctx.asset<Material>(name, [&] { return readMaterialFile(*ctx.library(), name, codecs, ctx); });
            }
            if (auto m = Materials::get(name)) return m;
            // Only the library's file names are listed, or "none" without a library; materials
            // registered in code are not included.
            ctx.fail(ptr, "no material named \"" + name + "\" (materials: " +
                              joinNames(ctx.library() ? ctx.library()->names(ContentKind::Material) : std::vector<std::string>{}) +
                              ")");
        },
        [](const Material& m) { return m.name; });
    r.addAsset<Mesh>(
        "mesh",
        [](const std::string& name, DecodeContext& ctx, const std::string& ptr) -> std::shared_ptr<Mesh> {
            if (auto m = Meshes::get(name)) return m;
            ctx.fail(ptr, "no mesh named \"" + name + "\" (meshes: box, sphere, cylinder, column, plane, quad)");
        },
        [](const Mesh& m) { return m.name; });

}

}  // namespace tovrel
