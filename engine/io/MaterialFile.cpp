/*
 * Turns a material document from the library into a new Material, decoding each field with the
 * registry's codec for its C++ type. Unknown keys are refused before any field is decoded, and
 * absent keys keep the value the Material was built with. checkMaterialFile runs the same reading
 * against a throwaway scene.
 */
#include "engine/io/MaterialFile.h"

#include "engine/io/CodecRegistry.h"
#include "engine/render/Material.h"
#include "engine/scene/ComponentRegistry.h"

namespace tovrel {

namespace {
// Each key read below must be listed here, or files using it are refused. "comment" is accepted
// but not read.
constexpr const char* kMaterialKeys[] = {"format", "color", "emission", "emissionStrength", "colors",
                                         "blend",  "lit",   "smoothness", "comment"};
}

std::shared_ptr<Material> readMaterialFile(const ContentLibrary& library, const std::string& name,
                                           const CodecRegistry& codecs, const DecodeContext& within) {
    const Json& doc = library.document(ContentKind::Material, name);
    // Errors from here on name the material file, while references still start at the caller's
    // base.
    DecodeContext ctx = within.withFile(library.displayPath(ContentKind::Material, name), within.base());
    auto m = std::make_shared<Material>(name);
    auto read = [&](const char* key, auto& into, FieldOptions opt = {}) {
        auto it = doc.find(key);
        if (it == doc.end()) return;
        using T = std::decay_t<decltype(into)>;
        // The lookup result is used directly, so the type of every field read here must already
        // have a codec.
        codecs.find(fieldTypeOf<T>())->decode(*it, &into, ctx, std::string("/") + key, opt);
    };
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        bool known = false;
        for (const char* k : kMaterialKeys) known = known || it.key() == k;
        if (known) continue;
        std::string list;
        for (const char* k : kMaterialKeys)
            if (std::string(k) != "format") list += (list.empty() ? "" : ", ") + std::string(k);
        ctx.fail("/" + io::escapePointer(it.key()), "unknown key \"" + it.key() + "\" in a material (expected " + list + ")");
    }
    read("color", m->color);
    Color emission;
    // Tested first so that an absent key sets no emission colour at all, rather than a default
    // one.
    if (doc.contains("emission")) {
        read("emission", emission);
        m->setColor(Material::kEmissionColor, emission);
    }
    read("emissionStrength", m->emissionStrength, range(0, 100));
    read("blend", m->blend);
    read("lit", m->lit);
    read("smoothness", m->smoothness, range(0, 1));
    // These names are free-form, so they are passed to setColor unchecked, after "emission" has
    // been applied.
    if (auto it = doc.find("colors"); it != doc.end()) {
        if (!it->is_object()) ctx.fail("/colors", "expected an object of named colours, got " + io::kindOf(*it));
        for (auto c = it->begin(); c != it->end(); ++c) {
            Color value;
            codecs.find(fieldTypeOf<Color>())->decode(*c, &value, ctx, "/colors/" + io::escapePointer(c.key()), {});
            m->setColor(c.key(), value);
        }
    }
    return m;
}

void checkMaterialFile(const ContentLibrary& library, const std::string& name, const CodecRegistry& codecs) {
    SceneDesc scratch;
    DecodeContext ctx(scratch, &library, codecs, ComponentRegistry::global(), "", nullptr);
    // The material is dropped; only a thrown error matters.
    readMaterialFile(library, name, codecs, ctx);
}

}  // namespace tovrel
