/*
 * Converts JSON values to typed fields and back through codecs, each a name with a decode and an
 * encode function. A decoder checks a value's kind, count and range, then writes the field through
 * an untyped pointer. Faults go to DecodeContext::fail, which throws with the file and JSON
 * pointer, so the code after a check can rely on it having passed. The number readers in io are
 * shared by the float, vector, rotation, colour and curve codecs. CodecRegistry::global builds the
 * shared registry on first use.
 */
#include "engine/io/CodecRegistry.h"

#include <cxxabi.h>

#include <charconv>
#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "engine/io/ContentError.h"
#include "engine/math/Curve.h"
#include "engine/services/StrictJson.h"

namespace tovrel {

// ---- helpers shared by codecs ----

namespace io {

std::string kindOf(const Json& v) {
    switch (v.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return "a boolean";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float: return "a number";
        case Json::value_t::string: return "a string";
        case Json::value_t::array: return "an array";
        case Json::value_t::object: return "an object";
        default: return "something else";
    }
}

// Nine significant digits are enough to tell any two floats apart. NaN and infinity print as
// words, which checkNumber needs for its message.
std::string formatNumber(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.9g", v);
    return buf;
}

std::string escapePointer(const std::string& key) { return strict_json::escapePointer(key); }

// Appends one part to the caller's string in place and notes the length it had before. Tilde and
// slash have a meaning in a JSON Pointer, so a key holding either is escaped: a/b is appended as
// /a~1b. Other keys skip the escaping call.
PointerPart::PointerPart(std::string& pointer, std::string_view key) : pointer_(pointer), size_(pointer.size()) {
    pointer += '/';
    bool plain = true;
    for (char c : key) plain = plain && c != '~' && c != '/';
    if (plain) pointer += key;
    else pointer += strict_json::escapePointer(key);
}

// The largest 64-bit index has 20 digits, so the buffer cannot run out and the error code of
// to_chars is not needed.
PointerPart::PointerPart(std::string& pointer, std::size_t index) : pointer_(pointer), size_(pointer.size()) {
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, index).ptr;
    pointer += '/';
    pointer.append(digits, end);
}

void checkNumber(double v, DecodeContext& ctx, const std::string& ptr, const FieldOptions& opt) {
    // This must come before the range test: comparisons with NaN are false, so NaN would pass it.
    // Both ends of the range are allowed.
    if (!std::isfinite(v)) ctx.fail(ptr, "expected a finite number, got " + formatNumber(v));
    if (opt.hasRange() && (v < opt.min || v > opt.max))
        ctx.fail(ptr, formatNumber(v) + " is outside the range " + formatNumber(opt.min) + " to " + formatNumber(opt.max));
}

float readFloat(const Json& v, DecodeContext& ctx, const std::string& ptr, const FieldOptions& opt) {
    if (!v.is_number()) ctx.fail(ptr, "expected a number, got " + kindOf(v));
    double d = v.get<double>();
    checkNumber(d, ctx, ptr, opt);
    // Converting a double beyond float's range is undefined in C++, so the size is checked before
    // the cast: 1e38 passes and 1e39 is refused.
    if (std::fabs(d) > FLT_MAX) ctx.fail(ptr, formatNumber(d) + " is too large for a single-precision number");
    return static_cast<float>(d);
}

// Reads an element without building its pointer string unless a check fails, which keeps long
// arrays cheap.
float readFloatAt(const Json& array, std::size_t i, DecodeContext& ctx, const std::string& ptr, const FieldOptions& opt) {
    const Json& v = array[i];
    if (v.is_number()) {
        const double d = v.get<double>();
        // These conditions mirror the checks in readFloat and must change with them. A value
        // refused here goes on to readFloat, which repeats the checks and throws with the
        // element's own path, such as /pos/1.
        if (std::isfinite(d) && (!opt.hasRange() || (d >= opt.min && d <= opt.max)) && std::fabs(d) <= FLT_MAX)
            return static_cast<float>(d);
    }
    return readFloat(v, ctx, ptr + "/" + std::to_string(i), opt);
}

}  // namespace io

void DecodeContext::fail(const std::string& pointer, const std::string& message) const {
    throw ContentError(file_, pointer, message);
}

// Nothing is looked up here; the reference is only recorded on the scene. accepts and assign are
// kept beyond this call, so whatever they capture must stay valid for as long as they may be
// called. The method is const, yet it adds to the scene.
void DecodeContext::addReference(const std::string& path, const std::string& pointer, std::string wanted,
                                 std::function<bool(const NodeDesc&)> accepts, std::function<bool(Object*)> assign) const {
    ReferenceDesc r;
    r.fieldKey = fieldKey;
    r.base = base_;
    r.path = path;
    r.file = file_;
    r.pointer = pointer;
    r.wanted = std::move(wanted);
    r.accepts = std::move(accepts);
    r.assign = std::move(assign);
    scene_.references.push_back(std::move(r));
}

std::string CodecRegistry::typeName(std::type_index type) {
    int status = 0;
    // The demangler allocates its result with malloc, so it is copied and freed here. On failure
    // the mangled name is returned instead, and freeing null does nothing.
    char* raw = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string out = status == 0 && raw ? raw : type.name();
    std::free(raw);
    return out;
}

CodecRegistry& CodecRegistry::global() {
    // A local static is initialised once even when several threads arrive together, and both
    // groups of codecs are in place before the pointer is set. The registry is never deleted, so
    // destructors running at program exit can still use it.
    static CodecRegistry* r = [] {
        auto* reg = new CodecRegistry();
        addCoreCodecs(*reg);
        addEngineCodecs(*reg);
        return reg;
    }();
    return *r;
}

// ---- the built-in types ----

namespace {

using io::kindOf;
using io::readFloat;
using io::readFloatAt;

template <int N, class V>
FieldCodec vecCodec(const char* name) {
    return FieldCodec{
        name,
        [](const Json& v, void* f, DecodeContext& ctx, const std::string& ptr, const FieldOptions& opt) {
            if (!v.is_array() || v.size() != N)
                ctx.fail(ptr, "expected an array of " + std::to_string(N) + " numbers, got " +
                                  (v.is_array() ? "an array of " + std::to_string(v.size()) : kindOf(v)));
            // Components are gathered in a local and stored together, so a fault in the last one
            // leaves the field as it was.
            V out;
            for (int i = 0; i < N; ++i) out[i] = readFloatAt(v, i, ctx, ptr, opt);
            *static_cast<V*>(f) = out;
        },
        [](const void* f, const EncodeContext&) {
            const V& x = *static_cast<const V*>(f);
            Json arr = Json::array();
            for (int i = 0; i < N; ++i) arr.push_back(x[i]);
            return arr;
        }};
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Both forms start from four ones, so an omitted alpha is opaque. "#ff8000" gives 255/255, 128/255
// and 0/255, about (1, 0.502, 0, 1).
Color readColor(const Json& v, DecodeContext& ctx, const std::string& ptr) {
    const char* expected = "expected a colour as [r, g, b], [r, g, b, a] or \"#rrggbb[aa]\", got ";
    if (v.is_string()) {
        const std::string& s = v.get_ref<const std::string&>();
        bool ok = (s.size() == 7 || s.size() == 9) && s[0] == '#';
        float c[4] = {1, 1, 1, 1};
        // The length test leaves an even count of digits after the #, so s[i + 1] stays inside the
        // string. Positions 1, 3, 5 and 7 fill components 0 to 3.
        for (size_t i = 1; ok && i < s.size(); i += 2) {
            int hi = hexDigit(s[i]), lo = hexDigit(s[i + 1]);
            if (hi < 0 || lo < 0) ok = false;
            else c[(i - 1) / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
        }
        if (!ok) ctx.fail(ptr, std::string(expected) + "\"" + s + "\"");
        return {c[0], c[1], c[2], c[3]};
    }
    if (!v.is_array() || (v.size() != 3 && v.size() != 4))
        ctx.fail(ptr, expected + (v.is_array() ? "an array of " + std::to_string(v.size()) : kindOf(v)));
    float c[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < v.size(); ++i) {
        c[i] = readFloatAt(v, i, ctx, ptr);
        // There is no upper limit: an array may hold components above 1, which the hex form cannot
        // express.
        if (c[i] < 0)
            ctx.fail(ptr + "/" + std::to_string(i), "colour components cannot be negative, got " + io::formatNumber(c[i]));
    }
    return {c[0], c[1], c[2], c[3]};
}

// Whatever the input omits keeps CurveKey's own default: both tangents for a two-number array, and
// each member an object leaves out.
CurveKey readKey(const Json& v, DecodeContext& ctx, const std::string& ptr) {
    CurveKey k;
    if (v.is_array()) {
        if (v.size() != 2 && v.size() != 4)
            ctx.fail(ptr, "expected a key as [time, value] or [time, value, inTangent, outTangent], got an array of " +
                              std::to_string(v.size()));
        // This table fixes the order of the array form. The curve encoder writes the same order,
        // so the two must change together.
        float* parts[4] = {&k.time, &k.value, &k.inTangent, &k.outTangent};
        for (size_t i = 0; i < v.size(); ++i) *parts[i] = readFloatAt(v, i, ctx, ptr);
        return k;
    }
    if (!v.is_object()) ctx.fail(ptr, "expected a key as [time, value, inTangent, outTangent], got " + kindOf(v));
    for (auto it = v.begin(); it != v.end(); ++it) {
        std::string p = ptr + "/" + io::escapePointer(it.key());
        if (it.key() == "time") k.time = readFloat(*it, ctx, p);
        else if (it.key() == "value") k.value = readFloat(*it, ctx, p);
        else if (it.key() == "inTangent") k.inTangent = readFloat(*it, ctx, p);
        else if (it.key() == "outTangent") k.outTangent = readFloat(*it, ctx, p);
        else ctx.fail(p, "unknown key \"" + it.key() + "\" (a key has time, value, inTangent, outTangent)");
    }
    return k;
}

}  // namespace

// A whole number of type T: a JSON integer, or a float with no fraction, within T's range.
template <class T>
FieldCodec wholeNumberCodec(std::string outOfRange) {
    return FieldCodec{
        "whole number",
        [outOfRange](const Json& v, void* f, DecodeContext& ctx, const std::string& ptr, const FieldOptions& opt) {
            if (!v.is_number()) ctx.fail(ptr, "expected a whole number, got " + kindOf(v));
            double d = v.get<double>();
            // 3.0 is accepted as 3 and 2.5 is refused. JSON integers need no such test.
            if (v.is_number_float() && (!std::isfinite(d) || d != std::trunc(d)))
                ctx.fail(ptr, "expected a whole number, got " + io::formatNumber(d));
            // A double holds every 32-bit whole number exactly, so the limits are sharp: for
            // uint32_t, 4294967295 passes and 4294967296 fails. This has to precede the conversion
            // below, which could not represent a value outside the range.
            if (d < static_cast<double>(std::numeric_limits<T>::min()) ||
                d > static_cast<double>(std::numeric_limits<T>::max()))
                ctx.fail(ptr, io::formatNumber(d) + " " + outOfRange);
            io::checkNumber(d, ctx, ptr, opt);
            *static_cast<T*>(f) = v.is_number_float() ? static_cast<T>(d) : v.get<T>();
        },
        [](const void* f, const EncodeContext&) { return Json(*static_cast<const T*>(f)); }};
}

void addCoreCodecs(CodecRegistry& r) {
    r.add<bool>(FieldCodec{
        "boolean",
        [](const Json& v, void* f, DecodeContext& ctx, const std::string& ptr, const FieldOptions&) {
            if (!v.is_boolean()) ctx.fail(ptr, "expected true or false, got " + kindOf(v));
            *static_cast<bool*>(f) = v.get<bool>();
        },
        [](const void* f, const EncodeContext&) { return Json(*static_cast<const bool*>(f)); }});

    r.add<int>(wholeNumberCodec<int>("does not fit a 32-bit whole number"));
    r.add<uint32_t>(wholeNumberCodec<uint32_t>("does not fit a 32-bit whole number of 0 or more"));

    r.add<float>(FieldCodec{
        "number",
        [](const Json& v, void* f, DecodeContext& ctx, const std::string& ptr, const FieldOptions& opt) {
            *static_cast<float*>(f) = readFloat(v, ctx, ptr, opt);
        },
        [](const void* f, const EncodeContext&) { return Json(*static_cast<const float*>(f)); }});

    r.add<double>(FieldCodec{
        "number",
        [](const Json& v, void* f, DecodeContext& ctx, const std::string& ptr, const FieldOptions& opt) {
            if (!v.is_number()) ctx.fail(ptr, "expected a number, got " + kindOf(v));
            double d = v.get<double>();
            // Only finiteness and the field's range are checked, so 1e39 is kept here though the
            // float codec refuses it.
            io::checkNumber(d, ctx, ptr, opt);
            *static_cast<double*>(f) = d;
        },
        [](const void* f, const EncodeContext&) { return Json(*static_cast<const double*>(f)); }});

    r.add<std::string>(FieldCodec{
        "string",
        [](const Json& v, void* f, DecodeContext& ctx, const std::string& ptr, const FieldOptions&) {
            if (!v.is_string()) ctx.fail(ptr, "expected a string, got " + kindOf(v));
            *static_cast<std::string*>(f) = v.get<std::string>();
        },
        [](const void* f, const EncodeContext&) { return Json(*static_cast<const std::string*>(f)); }});

    r.add<Vec2>(vecCodec<2, Vec2>("2-vector"));
    r.add<Vec3>(vecCodec<3, Vec3>("3-vector"));
    r.add<Vec4>(vecCodec<4, Vec4>("4-vector"));

    // Rotations are written as Euler degrees, as people think of them.
    r.add<Quat>(FieldCodec{
        "rotation",
        [](const Json& v, void* f, DecodeContext& ctx, const std::string& ptr, const FieldOptions& opt) {
            if (!v.is_array() || v.size() != 3)
                ctx.fail(ptr, "expected a rotation as Euler degrees [x, y, z], got " +
                                  (v.is_array() ? "an array of " + std::to_string(v.size()) : kindOf(v)));
            Vec3 e;
            for (int i = 0; i < 3; ++i) e[i] = readFloatAt(v, i, ctx, ptr, opt);
            *static_cast<Quat*>(f) = quatFromEuler(e);
        },
        [](const void* f, const EncodeContext&) {
            // Only the quaternion is stored, so the angles are worked out afresh. They may differ
            // from the ones typed, since several sets of angles describe one rotation.
            Vec3 e = eulerFromQuat(*static_cast<const Quat*>(f));
            return Json::array({e.x, e.y, e.z});
        }});

    r.add<Color>(FieldCodec{
        "colour",
        [](const Json& v, void* f, DecodeContext& ctx, const std::string& ptr, const FieldOptions&) {
            *static_cast<Color*>(f) = readColor(v, ctx, ptr);
        },
        [](const void* f, const EncodeContext&) {
            // Four numbers are written whatever form was read, so a hex colour comes back as an
            // array with its alpha.
            const Color& c = *static_cast<const Color*>(f);
            return Json::array({c.r, c.g, c.b, c.a});
        }});

    r.add<Curve>(FieldCodec{
        "curve",
        [](const Json& v, void* f, DecodeContext& ctx, const std::string& ptr, const FieldOptions&) {
            if (v.is_number()) {
                *static_cast<Curve*>(f) = Curve::constant(readFloat(v, ctx, ptr));
                return;
            }
            // keys and kp move together, so the code below serves both forms with correct error
            // paths. A fault in the third key's value is reported at /2/1 under a bare list and at
            // /keys/2/1 under an object.
            const Json* keys = &v;
            std::string kp = ptr;
            if (v.is_object()) {
                // Unknown members are refused before a missing list is reported, so a misspelt
                // "keys" is named in the error.
                for (auto it = v.begin(); it != v.end(); ++it)
                    if (it.key() != "keys")
                        ctx.fail(ptr + "/" + io::escapePointer(it.key()), "unknown key \"" + it.key() + "\" (a curve has keys)");
                auto it = v.find("keys");
                if (it == v.end()) ctx.fail(ptr, "a curve needs \"keys\"");
                keys = &*it;
                kp += "/keys";
            }
            if (!keys->is_array())
                ctx.fail(kp, "expected a curve as a list of keys [time, value, inTangent, outTangent], got " + kindOf(*keys));
            std::vector<CurveKey> out;
            for (size_t i = 0; i < keys->size(); ++i) out.push_back(readKey((*keys)[i], ctx, kp + "/" + std::to_string(i)));
            *static_cast<Curve*>(f) = Curve(std::move(out));
        },
        [](const void* f, const EncodeContext&) {
            // All four numbers are written for each key, so tangents left to their defaults when
            // read become explicit.
            Json arr = Json::array();
            for (const CurveKey& k : static_cast<const Curve*>(f)->keys())
                arr.push_back(Json::array({k.time, k.value, k.inTangent, k.outTangent}));
            return arr;
        }});

    // Each element type listed has its own codec above. bool is not among them: std::vector<bool>
    // packs its elements as bits, which have no address for a codec to write through.
    r.addVectorOf<int>();
    r.addVectorOf<uint32_t>();
    r.addVectorOf<float>();
    r.addVectorOf<double>();
    r.addVectorOf<std::string>();
    r.addVectorOf<Vec2>();
    r.addVectorOf<Vec3>();
    r.addVectorOf<Vec4>();
    r.addVectorOf<Quat>();
    r.addVectorOf<Color>();
    r.addVectorOf<Curve>();
    r.addHandle<Object>();
}

}  // namespace tovrel
