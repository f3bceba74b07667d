/*
 * Turns JSON scenes and prefabs into a tree of NodeDesc, then creates that tree as objects in an
 * engine. Parsing makes the nodes and their components, sets field values and records each object
 * handle as a ReferenceDesc; resolveReferences then turns the recorded paths into nodes, and build
 * creates the objects and points the handles at them. These steps stay apart because a path may
 * name an object that comes later in the file. The DecodeContext carries what the parse shares:
 * the SceneDesc being filled, the file for errors, the node where paths start and the prefabs
 * being expanded.
 */
#include "engine/io/SceneLoader.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <unordered_map>

#include "engine/io/ContentError.h"
#include "engine/scene/Engine.h"

namespace tovrel {

namespace {

using io::escapePointer;
using io::kindOf;

// Collects what a component lists in describe(). Each FieldRef points into that component, so a
// collected list is good only while the component lives and must be cleared before it serves
// another one.
class FieldCollector final : public Describer {
public:
    void visitField(const FieldRef& f) override { fields.push_back(f); }
    std::vector<FieldRef> fields;
};

// An empty list reads "none", so a message about an object without children still ends in
// something readable: "(children: none)".
std::string join(const std::vector<std::string>& names) {
    std::string out;
    for (auto& n : names) out += (out.empty() ? "" : ", ") + n;
    return out.empty() ? "none" : out;
}

// The members of a JSON object by the keys it may have, found in one pass over it; a key it may not
// have fails, naming the keys it may.
template <size_t N>
class Members {
public:
    // Keeps pointers into `j` and a reference to `allowed`, so both must outlive this object; the
    // key lists are constants of this file for that reason.
    Members(const Json& j, const std::string_view (&allowed)[N], DecodeContext& ctx, const std::string& ptr,
            const char* what)
        : allowed_(allowed) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& key = it.key();
            size_t i = 0;
            while (i < N && allowed[i] != key) ++i;
            if (i == N) {
                std::vector<std::string> list(std::begin(allowed), std::end(allowed));
                ctx.fail(ptr + "/" + escapePointer(key), "unknown key \"" + key + "\" in " + what + " (expected " + join(list) + ")");
            }
            // fail() does not return, so `i` is below N here and the index stays inside found_.
            found_[i] = &*it;
        }
    }
    // Null when the object lacks the key; `key` must be one of the allowed.
    const Json* operator[](std::string_view key) const {
        for (size_t i = 0; i < N; ++i)
            if (allowed_[i] == key) return found_[i];
        // A key outside the allowed list gives the same null as an absent one, so a key added to
        // the reading code must be added to its list too, or it will read as missing.
        return nullptr;
    }

private:
    const std::string_view (&allowed_)[N];
    const Json* found_[N] = {};
};

// For objects whose keys are not a fixed list, such as a component, where the keys depend on the
// fields its type describes.
const Json* member(const Json& j, std::string_view key) {
    auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
}

// The rules follow from resolvePath: it splits paths at '/' and refuses empty parts, so a name
// that broke either rule could not be reached by any path.
std::string readName(const Json& v, DecodeContext& ctx, const std::string& ptr) {
    if (!v.is_string()) ctx.fail(ptr, "expected a name, got " + kindOf(v));
    std::string s = v.get<std::string>();
    if (s.empty()) ctx.fail(ptr, "a name cannot be empty");
    if (s.find('/') != std::string::npos) ctx.fail(ptr, "a name cannot contain '/' (paths use it), got \"" + s + "\"");
    return s;
}

// Finds the object at `path` below `base` (or from the roots when base is null). Empty on failure,
// with the reason in `why`.
NodeDesc* resolvePath(const std::vector<std::unique_ptr<NodeDesc>>& roots, NodeDesc* base, const std::string& path,
                      std::string& why) {
    // With a base, an empty path is the base itself. An override key without a slash relies on
    // this to reach the root of its prefab. From the scene's roots there is no single object it
    // could mean.
    if (path.empty() || path == ".") {
        if (base) return base;
        why = "an empty path names no object";
        return nullptr;
    }
    // The search starts among the children of the base, so the base's own name is not part of the
    // path. That keeps paths in a prefab working when a placement renames its root.
    const std::vector<std::unique_ptr<NodeDesc>>* level = base ? &base->children : &roots;
    NodeDesc* cur = base;
    const std::string_view all(path);
    size_t start = 0;
    // The bound is <= so that a trailing slash is seen as an empty part. "HUD/Text" has 8
    // characters: the first part ends at 3 and the next starts at 4, the second ends at 8 and
    // start becomes 9, which ends the loop. "HUD/" leaves start at 4, equal to the size, and fails
    // on the empty part.
    while (start <= all.size()) {
        size_t slash = all.find('/', start);
        if (slash == std::string_view::npos) slash = all.size();
        const std::string_view part = all.substr(start, slash - start);
        if (part.empty()) {
            why = "\"" + path + "\" has an empty part";
            return nullptr;
        }
        NodeDesc* found = nullptr;
        int count = 0;
        // Goes through the whole level instead of stopping at the first match, since siblings may
        // share a name. Such a path is an error rather than a silent choice of the first one.
        for (auto& n : *level)
            if (n->name == part) {
                if (!found) found = n.get();
                ++count;
            }
        if (!found || count > 1) {
            // The parts before this one, all found and none empty.
            const std::string sofar(start == 0 ? std::string_view() : all.substr(0, start - 1));
            std::string where = !sofar.empty() ? "\"" + sofar + "\""
                                : base    ? (base->prefab.empty() ? std::string("the prefab") : "prefab " + base->prefab)
                                          : std::string("the scene");
            if (!found) {
                std::vector<std::string> names;
                for (auto& n : *level) names.push_back(n->name);
                why = "no object \"" + std::string(part) + "\" in " + where + " (" +
                      (base || !sofar.empty() ? "children" : "objects") + ": " + join(names) + ")";
            } else {
                why = "\"" + path + "\" is ambiguous: " + std::to_string(count) + " objects named \"" + std::string(part) +
                      "\" in " + where;
            }
            return nullptr;
        }
        cur = found;
        level = &found->children;
        start = slash + 1;
    }
    return cur;
}

// "tovrel::Handle<tovrel::Text>" -> "Text".
std::string handleTarget(const FieldType* type) {
    std::string n = CodecRegistry::typeName(type->type);
    auto open = n.find('<');
    auto close = n.rfind('>');
    // A type name without template brackets is given back whole, so the message still names
    // something.
    if (open == std::string::npos || close == std::string::npos || close < open) return n;
    n = n.substr(open + 1, close - open - 1);
    auto colon = n.rfind("::");
    return colon == std::string::npos ? n : n.substr(colon + 2);
}

// "comment" is accepted here and in the prefab, placement and scene lists, but nothing in this
// loader reads it, so content can carry notes. A key missing from these lists makes the load fail.
constexpr std::string_view kObjectKeys[] = {"name",      "tag",        "layer",    "active",
                                            "transform", "components", "children", "comment"};
// The root of a prefab is the root of its document, so it also carries "format". It has no
// "prefab" key: a prefab's root cannot itself be a placement, though its children can.
constexpr std::string_view kPrefabRootKeys[] = {"format",    "name",       "tag",      "layer",  "active",
                                                "transform", "components", "children", "comment"};
constexpr std::string_view kPlacementKeys[] = {"prefab",    "name",      "tag",        "layer",    "active",
                                               "transform", "overrides", "components", "children", "comment"};
constexpr std::string_view kTransformKeys[] = {"position", "rotation", "scale"};
// parseTransform and applyOverride both use these ranges, so a value is held to the same limits
// whichever way it is set.
const FieldOptions kPositionRange = range(-Transform::kMaxCoordinate, Transform::kMaxCoordinate);
const FieldOptions kAngleRange = range(-Transform::kMaxAngle, Transform::kMaxAngle);
const FieldOptions kScaleRange = range(-Transform::kMaxScale, Transform::kMaxScale);
constexpr std::string_view kSceneKeys[] = {"format", "objects", "physicsStep", "bounds", "comment"};
constexpr std::string_view kBoundsKeys[] = {"min", "max"};

}  // namespace

SceneLoader::SceneLoader(std::shared_ptr<const ContentLibrary> library, const ComponentRegistry& components,
                         const CodecRegistry& codecs)
    : library_(std::move(library)), components_(components), codecs_(codecs) {}

template <class T>
const FieldCodec& SceneLoader::codecOf() const {
    // Dereferences without a check: the registry given to the loader must hold codecs for the
    // types asked for here, which are Vec3, Quat, int, bool and float.
    return *codecs_.find(fieldTypeOf<T>());
}

// ---- fields ----

void SceneLoader::decodeField(ComponentDesc& comp, const std::string& key, const Json& value, DecodeContext& ctx,
                              const std::string& ptr) const {
    // The form for overrides: it lists the fields afresh for a single key and passes setAgain,
    // because the prefab may already have given this field a value.
    FieldCollector fields;
    comp.component->describe(fields);
    decodeField(comp, fields.fields, key, value, ctx, ptr, true);
}

void SceneLoader::decodeField(ComponentDesc& comp, const std::vector<FieldRef>& fields, const std::string& key,
                              const Json& value, DecodeContext& ctx, const std::string& ptr, bool setAgain) const {
    // `fields` must come from describe() on this same component, since values are written straight
    // through the pointers in it.
    Component& c = *comp.component;
    // The last field of that key, as describe() listed them; the first letter rules most out.
    const FieldRef* ref = nullptr;
    for (auto f = fields.rbegin(); f != fields.rend() && !ref; ++f)
        if (f->key[0] == key[0] && key == f->key) ref = &*f;
    if (!ref) {
        std::vector<std::string> names;
        for (auto& f : fields) names.push_back(f.key);
        ctx.fail(ptr, "unknown field \"" + key + "\" of " + c.typeName() + " (its fields: " + join(names) + ")");
    }
    // A field set again (an override) drops the references its earlier value made. A component
    // read for the first time has none yet.
    if (setAgain) {
        // Without this, overriding a handle with null would have no effect: the prefab's reference
        // would stay in the list and build would still assign it. References are matched by the
        // address of the described field, so all those made by one list field go together.
        auto& refs = ctx.scene().references;
        std::erase_if(refs, [&](const ReferenceDesc& r) { return r.fieldKey == ref->ptr; });
    }
    // Puts the earlier key back on every way out, including the exception from a failed decode.
    struct KeyScope {
        DecodeContext& ctx;
        const void* saved;
        ~KeyScope() { ctx.fieldKey = saved; }
    } scope{ctx, ctx.fieldKey};
    // Set before decoding, so that references the codec records through ctx carry this field's
    // address and a later override can find them.
    ctx.fieldKey = ref->ptr;
    if (const FieldCodec* codec = codecs_.find(ref->type)) {
        codec->decode(value, ref->ptr, ctx, ptr, ref->options);
        return;
    }
    if (ref->type->assignHandle) {
        // A handle whose target type has no codec of its own: the engine checks the type at build.
        const FieldType* type = ref->type;
        // This raw pointer is used only in build, long after this call. It stays good because the
        // component is held by shared_ptr, so a growing node.components does not move it.
        void* field = ref->ptr;
        // Empties the handle first, so null in the file clears a handle and a path leaves it empty
        // until build assigns the target.
        type->assignHandle(field, nullptr);
        if (value.is_null()) return;
        if (!value.is_string())
            ctx.fail(ptr, "expected a path like \"HUD/Chronometer\" or null, got " + kindOf(value));
        // The leading article matters: the "has no ..." messages cut the text at its first space,
        // turning "a Text component" into "Text component".
        std::string wanted = type->handleToComponent ? "a " + handleTarget(type) + " component" : "an object";
        ctx.addReference(value.get_ref<const std::string&>(), ptr, wanted, {},
                         [type, field](Object* o) { return type->assignHandle(field, o); });
        return;
    }
    ctx.fail(ptr, "field \"" + key + "\" of " + c.typeName() + " has the type " + CodecRegistry::typeName(ref->type->type) +
                      ", which content files cannot hold yet");
}

Json SceneLoader::encodeComponent(Component& c, const EncodeContext& ctx) const {
    // The reverse of parseComponents. Every described field is written, whether or not it differs
    // from its default; "enabled" is written only when false, because reading takes its absence as
    // true.
    Json out = Json::object();
    out["type"] = c.typeName();
    if (!c.enabled) out["enabled"] = false;
    FieldCollector fields;
    c.describe(fields);
    for (auto& f : fields.fields) {
        const FieldCodec* codec = codecs_.find(f.type->type);
        if (codec) {
            out[f.key] = codec->encode(f.ptr, ctx);
        } else if (f.type->assignHandle) {
            // Stays null when the handle is empty or its object has no path in the scene being
            // written; such a reference is lost on writing, without an error.
            Json v = nullptr;
            f.type->forEachHandle(f.ptr, [&](HandleBase& h) {
                Object* o = h.targetObject();
                if (o && ctx.pathOf)
                    if (auto p = ctx.pathOf(o)) v = *p;
            });
            out[f.key] = v;
        } else {
            // A plain SceneLoadError, since a component being written has no content file or JSON
            // pointer to report.
            throw SceneLoadError(std::string("field \"") + f.key + "\" of " + c.typeName() + " has the type " +
                                 CodecRegistry::typeName(f.type->type) + ", which content files cannot hold yet");
        }
    }
    return out;
}

// ---- objects ----

void SceneLoader::parseTransform(const Json& j, NodeDesc& node, DecodeContext& ctx, std::string& ptr) const {
    if (!j.is_object()) ctx.fail(ptr, "expected a transform object {position, rotation, scale}, got " + kindOf(j));
    // A key left out keeps what the node already has, so a caller that wants defaults for the
    // missing parts must reset the node first, as placePrefab does.
    Members m(j, kTransformKeys, ctx, ptr, "a transform");
    if (auto* p = m["position"]) {
        io::PointerPart part(ptr, "position");
        codecOf<Vec3>().decode(*p, &node.position, ctx, ptr, kPositionRange);
    }
    if (auto* r = m["rotation"]) {
        io::PointerPart part(ptr, "rotation");
        codecOf<Quat>().decode(*r, &node.rotation, ctx, ptr, kAngleRange);
    }
    if (auto* s = m["scale"]) {
        io::PointerPart part(ptr, "scale");
        // A single number scales all axes alike: 2 reads as (2, 2, 2).
        if (s->is_number()) node.scale = Vec3(io::readFloat(*s, ctx, ptr, kScaleRange));
        else codecOf<Vec3>().decode(*s, &node.scale, ctx, ptr, kScaleRange);
    }
}

void SceneLoader::readSettings(const Json* tag, const Json* layer, const Json* active, NodeDesc& node, DecodeContext& ctx,
                               std::string& ptr) const {
    // A null argument means the key was absent and leaves the setting alone. This is what lets
    // placePrefab call this a second time on a node already filled from its prefab.
    if (tag) {
        if (!tag->is_string()) ctx.fail(ptr + "/tag", "expected a tag name, got " + kindOf(*tag));
        node.tag = tag->get_ref<const std::string&>();
    }
    if (layer) {
        io::PointerPart part(ptr, "layer");
        codecOf<int>().decode(*layer, &node.layer, ctx, ptr, range(0, 31));
    }
    if (active) {
        io::PointerPart part(ptr, "active");
        codecOf<bool>().decode(*active, &node.active, ctx, ptr, {});
    }
}

void SceneLoader::parseComponents(const Json& j, NodeDesc& node, DecodeContext& ctx, std::string& ptr) const {
    if (!j.is_array()) ctx.fail(ptr, "expected an array of components, got " + kindOf(j));
    // Components are added to those already there, so a placement that lists its own extends the
    // prefab's list instead of replacing it.
    node.components.reserve(node.components.size() + j.size());
    FieldCollector fields;
    fields.fields.reserve(32);  // more than most components describe
    for (size_t i = 0; i < j.size(); ++i) {
        const Json& cj = j[i];
        io::PointerPart at(ptr, i);
        if (!cj.is_object()) ctx.fail(ptr, "expected a component object {\"type\": ...}, got " + kindOf(cj));
        const Json* type = member(cj, "type");
        if (!type) ctx.fail(ptr, "a component needs a \"type\"");
        if (!type->is_string()) ctx.fail(ptr + "/type", "expected a component type name, got " + kindOf(*type));
        const std::string& typeName = type->get_ref<const std::string&>();
        auto made = components_.create(typeName);
        if (!made) ctx.fail(ptr + "/type", "unknown component type \"" + typeName + "\"");
        const Json* en = member(cj, "enabled");
        if (en && !en->is_boolean()) ctx.fail(ptr + "/enabled", "expected true or false, got " + kindOf(*en));
        // This reference holds only until the next emplace_back, so it must not be kept beyond
        // this turn of the loop.
        ComponentDesc& stored =
            node.components.emplace_back(ComponentDesc{std::move(made), en ? en->get<bool>() : true});
        // The collector is reused to save allocations. Entries left from the previous component
        // would send this one's values into the wrong object.
        fields.fields.clear();
        stored.component->describe(fields);
        for (auto it = cj.begin(); it != cj.end(); ++it) {
            const std::string& key = it.key();
            // These two belong to the loader. Any other key must be a described field, and a
            // described field with one of these names could not be set from a file.
            if (key == "type" || key == "enabled") continue;
            io::PointerPart field(ptr, key);
            decodeField(stored, fields.fields, key, *it, ctx, ptr, false);
        }
    }
}

void SceneLoader::parseChildren(const Json& j, NodeDesc& node, DecodeContext& ctx, std::string& ptr, int depth) const {
    if (!j.is_array()) ctx.fail(ptr, "expected an array of objects, got " + kindOf(j));
    node.children.reserve(node.children.size() + j.size());
    for (size_t i = 0; i < j.size(); ++i) {
        // Nodes are held by unique_ptr so their addresses stay fixed while the vector grows.
        // Parent pointers, the bases of references and the lookup map in build all depend on that.
        NodeDesc& child = *node.children.emplace_back(std::make_unique<NodeDesc>());
        child.parent = &node;
        io::PointerPart at(ptr, i);
        parseObject(j[i], child, ctx, ptr, depth + 1, false);
    }
}

void SceneLoader::parseContents(const Json* components, const Json* children, NodeDesc& node, DecodeContext& ctx,
                                std::string& ptr, int depth) const {
    // In a placement, `ctx` is that of the placing file, so handle paths in components added there
    // start where that file's paths start, not inside the prefab.
    if (components) {
        io::PointerPart part(ptr, "components");
        parseComponents(*components, node, ctx, ptr);
    }
    if (children) {
        io::PointerPart part(ptr, "children");
        parseChildren(*children, node, ctx, ptr, depth);
    }
}

void SceneLoader::parseObject(const Json& j, NodeDesc& node, DecodeContext& ctx, std::string& ptr, int depth,
                              bool prefabRoot) const {
    if (depth > kMaxDepth)
        ctx.fail(ptr, "objects are nested deeper than " + std::to_string(kMaxDepth) + " levels");
    if (!j.is_object()) ctx.fail(ptr, "expected an object, got " + kindOf(j));
    // Handed on before the object is counted, since placePrefab comes back here for the same node
    // with prefabRoot set. The flag also makes a "prefab" key at a prefab's root fail as unknown.
    if (!prefabRoot && member(j, "prefab")) {
        placePrefab(j, node, ctx, ptr, depth);
        return;
    }
    // The count lives in the SceneDesc, so it runs across all prefabs of a load. Small files can
    // multiply: a prefab with 10 children that each place a prefab of a root and 10 children
    // counts 1 + 10 * 11 = 111 objects.
    if (++ctx.scene().objects > kMaxObjects) {
        std::string chain;
        for (auto& p : ctx.prefabStack) chain += (chain.empty() ? "" : " -> ") + p;
        ctx.fail(ptr, "the scene expands to more than " + std::to_string(kMaxObjects) + " objects" +
                          (chain.empty() ? std::string() : " (placing prefabs " + chain + ")"));
    }
    // Generic because Members is a different type for each length of key list; the reading itself
    // is the same for both.
    auto read = [&](const auto& m) {
        const Json* name = m["name"];
        if (!name) ctx.fail(ptr, "an object needs a \"name\"");
        {
            io::PointerPart part(ptr, "name");
            node.name = readName(*name, ctx, ptr);
        }
        readSettings(m["tag"], m["layer"], m["active"], node, ctx, ptr);
        if (auto* t = m["transform"]) {
            io::PointerPart part(ptr, "transform");
            parseTransform(*t, node, ctx, ptr);
        }
        parseContents(m["components"], m["children"], node, ctx, ptr, depth);
    };
    if (prefabRoot) read(Members(j, kPrefabRootKeys, ctx, ptr, "a prefab"));
    else read(Members(j, kObjectKeys, ctx, ptr, "an object"));
}

void SceneLoader::placePrefab(const Json& j, NodeDesc& node, DecodeContext& ctx, std::string& ptr, int depth) const {
    // The order here decides who wins: first the prefab's own content goes into `node`, then the
    // placement's settings, transform and overrides change it, and last its extra components and
    // children are added.
    Members m(j, kPlacementKeys, ctx, ptr, "a prefab placement");
    // The key is there: parseObject comes here only after finding it, and parsePrefab writes it
    // into the document it passes.
    const Json& pj = *m["prefab"];
    if (!pj.is_string()) ctx.fail(ptr + "/prefab", "expected a prefab name, got " + kindOf(pj));
    const std::string& prefab = pj.get_ref<const std::string&>();
    if (!library_->has(ContentKind::Prefab, prefab))
        ctx.fail(ptr + "/prefab",
                 "no prefab named \"" + prefab + "\" (prefabs: " + join(library_->names(ContentKind::Prefab)) + ")");
    // The stack holds only the prefabs around this placement, so placing one prefab many times
    // side by side is fine. If A places B and B places A, the stack is A, B and the message reads
    // "A -> B -> A".
    if (std::find(ctx.prefabStack.begin(), ctx.prefabStack.end(), prefab) != ctx.prefabStack.end()) {
        std::string chain;
        for (auto& p : ctx.prefabStack) chain += p + " -> ";
        ctx.fail(ptr + "/prefab", "prefab cycle: " + chain + prefab);
    }
    if (static_cast<int>(ctx.prefabStack.size()) >= kMaxPrefabDepth)
        ctx.fail(ptr + "/prefab", "prefabs are placed inside each other deeper than " + std::to_string(kMaxPrefabDepth) +
                                      " levels");
    {
        const Json& doc = library_->document(ContentKind::Prefab, prefab);
        // Paths in the prefab start at this node, so two placements of one prefab each refer to
        // their own objects. The stack is pushed on the copy only, so nothing has to be popped
        // afterwards.
        DecodeContext inner = ctx.withFile(library_->displayPath(ContentKind::Prefab, prefab), &node);
        inner.prefabStack.push_back(prefab);
        // A pointer of its own, because errors inside name the prefab's file and must count from
        // that file's root.
        std::string innerPtr;
        // The prefab's root fills the placement's node instead of becoming its child, so the depth
        // does not grow here.
        parseObject(doc, node, inner, innerPtr, depth, true);
    }
    node.prefab = prefab;

    // The placement's own settings win over the prefab's.
    if (auto* n = m["name"]) {
        io::PointerPart part(ptr, "name");
        node.name = readName(*n, ctx, ptr);
    }
    readSettings(m["tag"], m["layer"], m["active"], node, ctx, ptr);
    if (auto* t = m["transform"]) {
        // A placement's "transform" replaces the prefab's as a whole: with only a "position"
        // given, rotation and scale go back to their defaults. Leaving "transform" out keeps the
        // prefab's.
        node.position = Vec3(0);
        node.rotation = Quat(1, 0, 0, 0);
        node.scale = Vec3(1);
        io::PointerPart part(ptr, "transform");
        parseTransform(*t, node, ctx, ptr);
    }
    // Comes before the placement's own components and children are added, so override paths and
    // indexes such as "Text[1]" see only what the prefab brought.
    if (auto* o = m["overrides"]) {
        io::PointerPart part(ptr, "overrides");
        if (!o->is_object()) ctx.fail(ptr, "expected an object of overrides, got " + kindOf(*o));
        // nlohmann::json goes through keys in sorted order, not file order, and each override sees
        // the changes of those before it. After "A/Object.name" renames A, a key such as
        // "A/Text.size" no longer finds it.
        for (auto it = o->begin(); it != o->end(); ++it) {
            io::PointerPart key(ptr, it.key());
            applyOverride(node, prefab, it.key(), *it, ctx, ptr);
        }
    }
    parseContents(m["components"], m["children"], node, ctx, ptr, depth);
}

// Keys read "path/Component.field" (or "path/Component" with an object of fields); the path is inside
// the prefab and empty for its root. "Object" and "Transform" stand for the object's own settings, and
// "Component[1]" for the second component of that type.
void SceneLoader::applyOverride(NodeDesc& root, const std::string& prefab, const std::string& key, const Json& value,
                                DecodeContext& ctx, const std::string& ptr) const {
    // "HUD/Clock/Text[1].color" splits into the path "HUD/Clock", the component "Text[1]" and the
    // field "color". The dot is looked for only after the last slash, so object names may contain
    // dots.
    size_t slash = key.rfind('/');
    std::string objPath = slash == std::string::npos ? "" : key.substr(0, slash);
    std::string rest = slash == std::string::npos ? key : key.substr(slash + 1);
    size_t dot = rest.find('.');
    std::string compSpec = rest.substr(0, dot);
    std::string field = dot == std::string::npos ? "" : rest.substr(dot + 1);
    if (compSpec.empty()) ctx.fail(ptr, "an override key reads \"path/Component.field\", got \"" + key + "\"");

    std::string why;
    // Stands in for the roots, which are not searched because a base is always given here.
    std::vector<std::unique_ptr<NodeDesc>> none;
    NodeDesc* target = resolvePath(none, &root, objPath, why);
    if (!target) ctx.fail(ptr, why);

    // Collect (field, value) pairs: one for "C.field", all members for "C" with an object.
    std::vector<std::pair<std::string, const Json*>> sets;
    if (!field.empty()) {
        sets.emplace_back(field, &value);
    } else {
        if (!value.is_object())
            ctx.fail(ptr, "\"" + key + "\" names a component, so its value must be an object of fields, got " + kindOf(value));
        for (auto it = value.begin(); it != value.end(); ++it) sets.emplace_back(it.key(), &*it);
    }
    // With "Component.field" the pointer already ends in the whole key; with an object of fields
    // each one adds its own part.
    auto subPtr = [&](const std::string& f) { return field.empty() ? ptr + "/" + escapePointer(f) : ptr; };

    // "Object" and "Transform" are matched before component types, so a component type of either
    // name could not be overridden.
    if (compSpec == "Object") {
        for (auto& [f, v] : sets) {
            std::string p = subPtr(f);
            if (f == "tag") {
                if (!v->is_string()) ctx.fail(p, "expected a tag name, got " + kindOf(*v));
                target->tag = v->get<std::string>();
            } else if (f == "layer") {
                codecOf<int>().decode(*v, &target->layer, ctx, p, range(0, 31));
            } else if (f == "active") {
                codecOf<bool>().decode(*v, &target->active, ctx, p, {});
            } else if (f == "name") {
                target->name = readName(*v, ctx, p);
            } else {
                ctx.fail(p, "unknown setting \"" + f + "\" of an object (expected name, tag, layer, active)");
            }
        }
        return;
    }
    if (compSpec == "Transform") {
        // Unlike a placement's "transform", this changes only the parts that are named and keeps
        // the others.
        for (auto& [f, v] : sets) {
            std::string p = subPtr(f);
            if (f == "position") codecOf<Vec3>().decode(*v, &target->position, ctx, p, kPositionRange);
            else if (f == "rotation") codecOf<Quat>().decode(*v, &target->rotation, ctx, p, kAngleRange);
            else if (f == "scale" && v->is_number()) target->scale = Vec3(io::readFloat(*v, ctx, p, kScaleRange));
            else if (f == "scale") codecOf<Vec3>().decode(*v, &target->scale, ctx, p, kScaleRange);
            else ctx.fail(p, "unknown setting \"" + f + "\" of a transform (expected position, rotation, scale)");
        }
        return;
    }

    std::string typeName = compSpec;
    size_t index = 0;
    if (auto br = compSpec.find('['); br != std::string::npos) {
        if (compSpec.back() != ']') ctx.fail(ptr, "an override key reads \"path/Component[index].field\", got \"" + key + "\"");
        // Takes what lies between the brackets: for "Text[1]", br is 4 and the size 7, so one
        // character from position 5, "1".
        std::string num = compSpec.substr(br + 1, compSpec.size() - br - 2);
        // At most four digits, so stoul cannot overflow or meet anything but a number.
        if (num.empty() || num.size() > 4 || !std::all_of(num.begin(), num.end(), ::isdigit))
            ctx.fail(ptr, "bad component index in \"" + key + "\"");
        index = std::stoul(num);
        typeName = compSpec.substr(0, br);
    }
    ComponentDesc* comp = nullptr;
    // Counts only components of the wanted type, because && reaches seen++ only after the type
    // matches. For "Text[1]" the first Text compares 0 with 1 and the second compares 1 with 1;
    // without brackets the index is 0, the first one.
    size_t seen = 0;
    for (auto& c : target->components)
        if (typeName == c.component->typeName() && seen++ == index) comp = &c;
    if (!comp) {
        std::vector<std::string> names;
        for (auto& c : target->components) names.push_back(c.component->typeName());
        std::string where = objPath.empty() ? "the root of prefab " + prefab : "\"" + objPath + "\" of prefab " + prefab;
        ctx.fail(ptr, "no " + compSpec + " component on " + where + " (components: " + join(names) + ")");
    }
    for (auto& [f, v] : sets) {
        // Handled here because "enabled" is kept in the ComponentDesc and is not looked up among
        // the described fields.
        if (f == "enabled") {
            if (!v->is_boolean()) ctx.fail(subPtr(f), "expected true or false, got " + kindOf(*v));
            comp->enabled = v->get<bool>();
            continue;
        }
        decodeField(*comp, f, *v, ctx, subPtr(f));
    }
}

// ---- scenes ----

void SceneLoader::resolveReferences(SceneDesc& desc) const {
    // Must run after the whole tree is parsed and all overrides are applied, since paths are
    // matched against final names.
    for (auto& r : desc.references) {
        std::string why;
        r.target = resolvePath(desc.roots, r.base, r.path, why);
        if (!r.target) throw ContentError(r.file, r.pointer, why);
        // An empty `accepts` means the target's type cannot be judged from the nodes; build finds
        // out when it assigns the handle.
        if (r.accepts && !r.accepts(*r.target))
            throw ContentError(r.file, r.pointer, "\"" + r.path + "\" has no " + r.wanted.substr(r.wanted.find(' ') + 1));
    }
}

SceneDesc SceneLoader::parseSceneDocument(const Json& doc, const std::string& file) const {
    SceneDesc desc;
    desc.file = file;
    // The null base makes paths written in the scene file itself start at its root objects.
    DecodeContext ctx(desc, library_.get(), codecs_, components_, file, nullptr);
    ContentLibrary::checkFormat(doc, file);
    std::string ptr;
    Members m(doc, kSceneKeys, ctx, ptr, "a scene");
    if (auto* step = m["physicsStep"]) {
        float s = 0;
        codecOf<float>().decode(*step, &s, ctx, "/physicsStep", range(0.001, 0.1));
        desc.physicsStep = s;
    }
    if (auto* b = m["bounds"]) {
        io::PointerPart part(ptr, "bounds");
        if (!b->is_object()) ctx.fail(ptr, "expected an object with \"min\" and \"max\", got " + kindOf(*b));
        Members corners(*b, kBoundsKeys, ctx, ptr, "the bounds");
        SceneBounds box;
        for (auto [key, corner] : {std::pair{"min", &box.min}, std::pair{"max", &box.max}}) {
            const Json* v = corners[key];
            if (!v) ctx.fail(ptr, std::string("the bounds need \"") + key + "\"");
            codecOf<Vec3>().decode(*v, corner, ctx, ptr + "/" + key, kPositionRange);
        }
        // Strictly below on each axis, so a box that is flat on one of them, say x from 5 to 5, is
        // refused.
        if (!(box.min.x < box.max.x && box.min.y < box.max.y && box.min.z < box.max.z))
            ctx.fail(ptr, "the bounds' \"min\" must lie below \"max\" on every axis");
        desc.bounds = box;
    }
    const Json* objects = m["objects"];
    if (!objects) ctx.fail("", "a scene needs \"objects\"");
    if (!objects->is_array()) ctx.fail("/objects", "expected an array of objects, got " + kindOf(*objects));
    desc.roots.reserve(objects->size());
    io::PointerPart part(ptr, "objects");
    for (size_t i = 0; i < objects->size(); ++i) {
        NodeDesc& node = *desc.roots.emplace_back(std::make_unique<NodeDesc>());
        io::PointerPart at(ptr, i);
        parseObject((*objects)[i], node, ctx, ptr, 1, false);
    }
    // Last, because an object may refer to one further down the list.
    resolveReferences(desc);
    return desc;
}

SceneDesc SceneLoader::parseScene(const std::string& name) const {
    const Json& doc = library_->document(ContentKind::Scene, name);
    return parseSceneDocument(doc, library_->displayPath(ContentKind::Scene, name));
}

SceneDesc SceneLoader::parsePrefab(const std::string& name) const {
    SceneDesc desc;
    desc.file = library_->displayPath(ContentKind::Prefab, name);
    DecodeContext ctx(desc, library_.get(), codecs_, components_, desc.file, nullptr);
    auto node = std::make_unique<NodeDesc>();
    NodeDesc& ref = *node;
    // Stored before parsing so that `desc` owns the node its references will point to; moving the
    // unique_ptr leaves `ref` good.
    desc.roots.push_back(std::move(node));
    std::string ptr;
    // Builds a one-key placement, so a prefab read alone goes through the same checks and
    // expansion as one placed in a scene.
    placePrefab(Json{{"prefab", name}}, ref, ctx, ptr, 1);
    resolveReferences(desc);
    return desc;
}

void SceneLoader::build(SceneDesc& desc, Engine& engine, Scene& scene) const {
    // Settings the file leaves out keep the values the scene already has.
    if (desc.physicsStep) scene.physicsStep = desc.physicsStep;
    if (desc.bounds) scene.bounds = desc.bounds;
    std::unordered_map<const NodeDesc*, Object*> made;
    // The lambda takes itself as an argument to recurse. Parents are made before their children,
    // because createObject needs the parent.
    auto create = [&](auto& self, NodeDesc& n, Object* parent) -> void {
        Object& o = engine.createObject(n.name, parent);
        made[&n] = &o;
        o.tag = n.tag;
        o.layer = n.layer;
        o.transform().localPosition = n.position;
        o.transform().localRotation = n.rotation;
        o.transform().localScale = n.scale;
        o.setActive(n.active);
        for (auto& c : n.components) {
            // Set before the component is attached, so it joins the object with its final flag.
            // Its handles to other objects are still empty at this point.
            c.component->enabled = c.enabled;
            o.addComponent(c.component);
        }
        for (auto& ch : n.children) self(self, *ch, &o);
    };
    for (auto& r : desc.roots) create(create, *r, nullptr);
    // A second pass, since a handle may point to an object created after its owner.
    for (auto& r : desc.references) {
        auto it = made.find(r.target);
        Object* target = it == made.end() ? nullptr : it->second;
        if (!target) throw ContentError(r.file, r.pointer, "\"" + r.path + "\" names no object");
        // For references without `accepts` this is the first check that the target has the wanted
        // component, so a build can still fail after a parse that went through.
        if (!r.assign(target))
            throw ContentError(r.file, r.pointer, "\"" + r.path + "\" has no " + r.wanted.substr(r.wanted.find(' ') + 1));
    }
    // The objects now share the components, so a description can be built only once. The
    // references go too, as their node pointers would otherwise dangle.
    desc.roots.clear();
    desc.references.clear();
}

SceneRegistry::Builder SceneLoader::builder(const std::string& name) const {
    // The loader outlives the registry's copy of this builder only through the library it shares.
    auto lib = library_;
    // Held by address, so both registries must outlive the returned builder. The name is copied.
    const ComponentRegistry* comps = &components_;
    const CodecRegistry* codecs = &codecs_;
    return [lib, comps, codecs, name](Engine& engine, Scene& scene) {
        SceneLoader loader(lib, *comps, *codecs);
        // Each run parses again and so gets fresh components and assets. The parse ends before
        // build touches the engine, so faults it finds surface before any object is created.
        SceneDesc desc = loader.parseScene(name);
        loader.build(desc, engine, scene);
    };
}

}  // namespace tovrel
