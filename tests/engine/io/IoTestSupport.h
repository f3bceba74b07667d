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

    void describe(Describer& d) override;
    void onCreate() override;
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
    void describe(Describer& d) override;
};

// The sample types above with a real one, and their codecs.
ComponentRegistry& testComponents();
CodecRegistry& testCodecs();

// A content folder named "content" under a fresh temporary directory, removed afterwards.
class TempContent {
public:
    TempContent();
    void write(const std::string& relative, const std::string& text);
    std::shared_ptr<ContentLibrary> library() const;
    SceneLoader loader() const;
    const std::filesystem::path& root() const { return root_; }

private:
    // Must stay declared before `root_`, which is built from it.
    TestTempDir base_;
    std::filesystem::path root_;
};

}  // namespace iotest
