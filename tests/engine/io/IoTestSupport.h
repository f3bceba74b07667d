/*
 * Gives the content loading tests their component types, registries and files on disk. A test
 * writes JSON into a TempContent and asks it for a loader, which reads that folder using the
 * component types and codecs registered here. Both registries are built on first use and then
 * shared by the whole test program, while each TempContent has a folder of its own.
 */
#pragma once
// Test-only component types covering every built-in field type, and a throwaway content folder.
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "TempDir.h"
#include "engine/io/CodecRegistry.h"
#include "engine/io/ContentLibrary.h"
#include "engine/io/SceneLoader.h"
#include "engine/math/Curve.h"
#include "engine/physics/BoxCollider.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Engine.h"

namespace iotest {

using namespace tovrel;

enum class Mode { Calm, Wild };

class Probe : public Component {
    TOVREL_COMPONENT(Probe)
public:
    bool flag = false;
    int count = 3;
    float speed = 1.5f;
    double precise = 0.25;
    std::string label = "probe";
    Vec2 v2{1, 2};
    Vec3 v3{1, 2, 3};
    Vec4 v4{1, 2, 3, 4};
    Quat rot{1, 0, 0, 0};
    Color color{0.5f, 0.25f, 1, 1};
    Curve curve = Curve::linear(0, 0, 1, 2);
    std::vector<float> list{1, 2};
    std::vector<std::string> words{"a"};
    Mode mode = Mode::Calm;
    Handle<Object> target;
    Handle<Probe> peer;
    std::vector<Handle<Object>> many;
    // Filled by onCreate() and left out of describe(), so content files cannot set them.
    // `targetAtCreate` tells whether the reference was already resolved when onCreate() ran.
    int created = 0;
    bool targetAtCreate = false;

    void describe(Describer& d) override {
        d.field("flag", flag);
        // Both ends are allowed: 10 loads and 11 is refused.
        d.field("count", count, range(0, 10));
        d.field("speed", speed);
        d.field("precise", precise);
        d.field("label", label);
        d.field("v2", v2);
        d.field("v3", v3);
        d.field("v4", v4);
        d.field("rot", rot);
        d.field("color", color);
        d.field("curve", curve);
        d.field("list", list);
        d.field("words", words);
        d.field("mode", mode);
        d.field("target", target);
        d.field("peer", peer);
        d.field("many", many);
    }
    void onCreate() override {
        ++created;
        targetAtCreate = static_cast<bool>(target);
    }
};

class Other : public Component {
    TOVREL_COMPONENT(Other)
public:
    float amount = 0;
    void describe(Describer& d) override { d.field("amount", amount); }
};

// Refers to a type that has no handle codec of its own, so only the build can check the target.
class Linker : public Component {
    TOVREL_COMPONENT(Linker)
public:
    Handle<Other> other;
    void describe(Describer& d) override { d.field("other", other); }
};

// Has no codec in testCodecs(), and must not get one: the error tests expect a field of this type
// to be refused, with the name iotest::Weird in the message.
struct Weird {
    int x = 0;
    bool operator==(const Weird&) const = default;
};

class Unsupported : public Component {
    TOVREL_COMPONENT(Unsupported)
public:
    Weird weird;
    float fine = 0;
    void describe(Describer& d) override {
        d.field("weird", weird);
        d.field("fine", fine);
    }
};

// Returned by non-const reference from a static, so a type added by one test stays for the tests
// after it.
inline ComponentRegistry& testComponents() {
    static ComponentRegistry r = [] {
        ComponentRegistry c;
        c.add<Probe>();
        c.add<Other>();
        c.add<Linker>();
        c.add<Unsupported>();
        c.add<BoxCollider>();  // a real type whose sizes have a range
        return c;
    }();
    return r;
}

inline CodecRegistry& testCodecs() {
    static CodecRegistry r = [] {
        CodecRegistry c;
        addCoreCodecs(c);
        c.addEnum<Mode>("mode", {{"Calm", Mode::Calm}, {"Wild", Mode::Wild}});
        // Probe is the only test component given a handle codec. Adding one for Other would undo
        // the case Linker exists for.
        c.addHandle<Probe>();
        return c;
    }();
    return r;
}

// A content folder named "content" under a fresh temporary directory, removed afterwards.
class TempContent {
public:
    TempContent() : base_("io"), root_(base_ / "content") {
        for (const char* d : {"scenes", "prefabs", "materials"}) std::filesystem::create_directories(root_ / d);
    }
    void write(const std::string& relative, const std::string& text) {
        // The stream is a temporary, so the file is flushed and closed by the end of the statement
        // and can be loaded at once.
        std::ofstream(root_ / relative, std::ios::binary) << text;
    }
    // Makes a new library at every call, so nothing one library has read carries over to the next.
    std::shared_ptr<ContentLibrary> library() const { return std::make_shared<ContentLibrary>(root_); }
    SceneLoader loader() const { return SceneLoader(library(), testComponents(), testCodecs()); }
    const std::filesystem::path& root() const { return root_; }

private:
    // Must stay declared before `root_`, which is built from it.
    TestTempDir base_;
    std::filesystem::path root_;
};

}  // namespace iotest
