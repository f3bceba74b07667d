/*
 * Checks the shipped content as a whole, then sends each registered component type through a round
 * trip and pins down how material files are shared and reported. The round trip encodes a fresh
 * component, shifts its plain values, loads the result as a scene, copies the object and compares
 * the encoded forms. All of it relies on the global component registry, which the fixture fills
 * before a test body runs. Tests that need files of their own write them to a temporary folder and
 * hand that library to the same registration and checking calls.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "IoTestSupport.h"
#include "RegisterEverything.h"
#include "engine/io/ShippedContent.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/services/Log.h"

using namespace iotest;

namespace {

// Gathers the fields a component describes, so perturb can go through their keys and ranges after
// describe has returned.
class FieldCollector final : public Describer {
public:
    void visitField(const FieldRef& f) override { fields.push_back(f); }
    std::vector<FieldRef> fields;
};

// Equal as JSON, numbers within a small tolerance (rotations pass through Euler angles).
::testing::AssertionResult closeJson(const Json& a, const Json& b, const std::string& where = "") {
    // Numbers are handled before the type check, so an integer 1 and a floating 1.0 count as
    // equal.
    if (a.is_number() && b.is_number()) {
        double x = a.get<double>(), y = b.get<double>();
        // The margin is 0.001 up to a size of 1 and grows with x beyond that: at 2000 it is 2.
        // Angles of 359.9999 and -0.0001 differ by 360 and pass by the second test.
        double d = std::fabs(x - y);
        // Angles may come back a turn apart.
        if (d <= 1e-3 * std::max(1.0, std::fabs(x)) || std::fabs(d - 360) <= 1e-3) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << where << ": " << x << " vs " << y;
    }
    // Equal sizes are what make the one-way key loop below enough: if each key of a is in b, then
    // b has no extra ones.
    if (a.type() != b.type() || a.size() != b.size())
        return ::testing::AssertionFailure() << where << ": " << a.dump() << " vs " << b.dump();
    if (a.is_array()) {
        for (size_t i = 0; i < a.size(); ++i)
            if (auto r = closeJson(a[i], b[i], where + "/" + std::to_string(i)); !r) return r;
        return ::testing::AssertionSuccess();
    }
    if (a.is_object()) {
        for (auto it = a.begin(); it != a.end(); ++it) {
            if (!b.contains(it.key())) return ::testing::AssertionFailure() << where << "/" << it.key() << " missing";
            if (auto r = closeJson(*it, b[it.key()], where + "/" + it.key()); !r) return r;
        }
        return ::testing::AssertionSuccess();
    }
    // Strings, booleans and null get here and must match exactly.
    if (a == b) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << where << ": " << a.dump() << " vs " << b.dump();
}

// Moves every plain value off its default, inside the field's range, so a codec or copy that drops a
// value shows.
void perturb(Json& encoded, Component& c) {
    // The component is asked only for its keys and ranges. The changes go into the encoded form,
    // and the component keeps its values.
    FieldCollector fields;
    c.describe(fields);
    for (auto& f : fields.fields) {
        Json& v = encoded[f.key];
        if (v.is_boolean()) {
            v = !v.get<bool>();
        } else if (v.is_number()) {
            // The first candidate that fits wins. In a range of 0 to 1, a value of 1 rejects 2 and
            // takes 0, while 0.3 rejects 1.3 and -0.7 and takes the middle, 0.5. Unbounded ranges
            // can make the middle infinite or NaN, which isfinite filters out.
            double x = v.get<double>();
            for (double cand : {x + 1, x - 1, (f.options.min + f.options.max) / 2})
                if (std::isfinite(cand) && cand >= f.options.min && cand <= f.options.max && cand != x) {
                    // Keeps a whole number whole, so the file still has the kind of number the
                    // codec wrote.
                    v = v.is_number_float() ? Json(cand) : Json(static_cast<long long>(cand));
                    break;
                }
        }
    }
}

class ShippedContentTest : public ::testing::Test {
protected:
    void SetUp() override {
        log::setStderr(false);
        // Runs before each test, so it has to bear repeated calls in one process.
        registerEverything();
    }
    void TearDown() override { log::setStderr(true); }
};

TEST_F(ShippedContentTest, EveryShippedFileIsValid) {
    auto errors = checkAllContent();
    for (auto& e : errors) ADD_FAILURE() << e;
    Engine engine;
    auto report = registerShippedScenes(engine);
    EXPECT_TRUE(report.errors.empty());
    for (const std::string& name : ContentLibrary::shipped()->names(ContentKind::Scene)) {
        EXPECT_TRUE(engine.canLoadScene(name)) << name;
        // Loading goes further than the check above, since some faults show only when the objects
        // are built. One engine takes the scenes in turn, each replacing the last.
        EXPECT_TRUE(engine.loadSceneNow(name)) << name;
    }
}

// Every registered type: its fields written to a file, loaded, copied, and read back alike.
TEST_F(ShippedContentTest, EveryComponentTypeSurvivesFileAndCopy) {
    auto& registry = ComponentRegistry::global();
    // With an empty registry the loop would pass without testing anything.
    ASSERT_FALSE(registry.names().empty());
    SceneLoader writer(ContentLibrary::shipped());
    for (const std::string& name : registry.names()) {
        SCOPED_TRACE(name);
        auto original = registry.create(name);
        Json encoded;
        try {
            encoded = writer.encodeComponent(*original, {});
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
            // A type that cannot be encoded is recorded and skipped, so the others still get their
            // turn. The ASSERT lines further down end the whole test instead.
            continue;
        }
        perturb(encoded, *original);
        TempContent content;
        Json scene = {{"format", 1},
                      {"objects", Json::array({{{"name", "Holder"}, {"components", Json::array({encoded})}}})}};
        content.write("scenes/Trip.json", scene.dump());
        Engine engine;
        auto report = registerShippedScenes(engine, content.library());
        ASSERT_TRUE(report.errors.empty()) << report.errors.front();
        ASSERT_TRUE(engine.loadSceneNow("Trip"));
        Object* holder = engine.findPath("Holder");
        ASSERT_TRUE(holder);
        // Also guards the components()[0] accesses below.
        ASSERT_EQ(holder->components().size(), 1u);
        Object& copy = engine.instantiate(*holder);
        Json loaded = writer.encodeComponent(*holder->components()[0], {});
        Json copied = writer.encodeComponent(*copy.components()[0], {});
        // Two comparisons tell where a value was lost: the first covers reading the file, the
        // second covers instantiate.
        EXPECT_TRUE(closeJson(encoded, loaded)) << "file to object";
        EXPECT_TRUE(closeJson(loaded, copied)) << "object to copy";
    }
}

TEST_F(ShippedContentTest, ALoadSharesEachMaterialAndTheNextLoadMakesItAfresh) {
    TempContent content;
    content.write("materials/GoalMat.json", R"({"format": 1, "color": [0, 1, 0], "emission": "#00ff00"})");
    content.write("scenes/Two.json", R"({"format": 1, "objects": [
        {"name": "A", "components": [{"type": "MeshRenderer", "mesh": "box", "material": "GoalMat"}]},
        {"name": "B", "components": [{"type": "MeshRenderer", "mesh": "box", "material": "GoalMat"}]}]})");
    Engine engine;
    ASSERT_TRUE(registerShippedScenes(engine, content.library()).errors.empty());
    ASSERT_TRUE(engine.loadSceneNow("Two"));
    auto a = engine.findPath("A")->getComponent<MeshRenderer>()->sharedMaterial;
    auto b = engine.findPath("B")->getComponent<MeshRenderer>()->sharedMaterial;
    ASSERT_TRUE(a);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->name, "GoalMat");
    EXPECT_EQ(a->color, Color(0, 1, 0, 1));
    EXPECT_EQ(a->getColor(Material::kEmissionColor), Color(0, 1, 0, 1));
    // Changes the shared material in memory only. The next load must show the green of the file
    // again, so a material kept from the first load would be caught here.
    a->setColor(Material::kEmissionColor, Color::red());
    ASSERT_TRUE(engine.loadSceneNow("Two"));
    auto again = engine.findPath("A")->getComponent<MeshRenderer>()->sharedMaterial;
    EXPECT_NE(again, a);
    EXPECT_EQ(again->getColor(Material::kEmissionColor), Color(0, 1, 0, 1));
}

TEST_F(ShippedContentTest, MaterialFileFaultsNameTheMaterialFile) {
    TempContent content;
    content.write("materials/BadMat.json", R"({"format": 1, "smoothness": 2})");
    content.write("scenes/Uses.json", R"({"format": 1, "objects": [
        {"name": "A", "components": [{"type": "MeshRenderer", "material": "BadMat"}]},
        {"name": "B", "components": [{"type": "MeshRenderer", "material": "NoMat"}]}]})");
    auto errors = checkAllContent(content.library());
    // The missing NoMat is not reported yet; it shows only once BadMat is valid, further down.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "content/materials/BadMat.json: /smoothness: 2 is outside the range 0 to 1");
    EXPECT_EQ(errors[1], "content/materials/BadMat.json: /smoothness: 2 is outside the range 0 to 1");
    content.write("materials/BadMat.json", R"({"format": 1})");
    errors = checkAllContent(content.library());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "content/scenes/Uses.json: /objects/1/components/0/material: no material named \"NoMat\" (materials: BadMat)");
}

}  // namespace
