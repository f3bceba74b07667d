/*
 * Writes small JSON scenes and prefabs into a temporary content folder, loads them through the
 * engine and checks the live objects, or the fault text, that come out. The usual path is write,
 * register, load by file stem, then look objects up by path. Registration comes after the writes,
 * because it works from the library taken at that moment. Faults are compared as text holding the
 * file, a JSON pointer and the reason, so rewording a message breaks tests here. The last test
 * leaves the engine out and parses a scene with a loader of its own.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "IoTestSupport.h"
#include "engine/io/ContentError.h"
#include "engine/io/ShippedContent.h"
#include "engine/services/Log.h"

using namespace iotest;

namespace {

// GoogleTest builds a new fixture object for each test, so the engine, library and error list
// start fresh and tests may reuse file names such as Good.json.
class SceneLoaderTest : public ::testing::Test {
protected:
    void SetUp() override { log::setStderr(false); }
    // The stderr switch is global to the process. TearDown also runs after a fatal ASSERT, so
    // later tests in the same binary get their log output back.
    void TearDown() override { log::setStderr(true); }

    // Registers every scene of the temporary folder with the test component types.
    void registerAll() {
        // Takes a new library on each call and replaces the old errors instead of adding to them.
        // A test may therefore call this again after other registrations and count only the latest
        // faults.
        lib = content.library();
        auto report = registerShippedScenes(engine, lib, testComponents(), testCodecs());
        errors = report.errors;
    }

    // Declared first and so destroyed last: the engine and the library are gone before the folder
    // object is.
    TempContent content;
    Engine engine;
    // Null until registerAll or the test itself assigns it.
    std::shared_ptr<ContentLibrary> lib;
    std::vector<std::string> errors;
};

// References in the file are object paths. "Other/Kid" walks from a root object to its child, and
// the field's own type decides whether the handle ends at the object or at a component on it.
TEST_F(SceneLoaderTest, EveryFieldTypeReadsFromItsFileForm) {
    content.write("scenes/All.json", R"({
      "format": 1, "physicsStep": 0.01, "bounds": {"min": [-5, -200, -1], "max": [50, 30, 1]},
      "objects": [
        {"name": "Holder", "tag": "Thing", "layer": 8, "active": true,
         "transform": {"position": [1, 2, 3], "rotation": [0, 90, 0], "scale": 2},
         "components": [{"type": "Probe", "flag": true, "count": 7, "speed": 2.5, "precise": 0.125,
                         "label": "hello", "v2": [3, 4], "v3": [5, 6, 7], "v4": [1, 0, 1, 0], "rot": [90, 0, 0],
                         "color": "#ff800080", "curve": {"keys": [[0, 1], [2, 3, 0.5, 0.5]]}, "list": [],
                         "words": ["x", "y"], "mode": "Wild", "target": "Other/Kid", "peer": "Holder",
                         "many": ["Holder", "Other", null]}]},
        {"name": "Other", "children": [{"name": "Kid", "active": false, "components": [{"type": "Other", "enabled": false}]}]}
      ]})");
    registerAll();
    // The streamed message is evaluated only when the assertion fails, so front() is never called
    // on an empty list.
    ASSERT_TRUE(errors.empty()) << errors.front();
    ASSERT_TRUE(engine.loadSceneNow("All"));
    EXPECT_FLOAT_EQ(engine.time().physicsStep, 0.01f);
    ASSERT_TRUE(engine.scene().bounds);
    EXPECT_EQ(engine.scene().bounds->min, Vec3(-5, -200, -1));
    EXPECT_EQ(engine.scene().bounds->max, Vec3(50, 30, 1));

    Object* holder = engine.findPath("Holder");
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->tag, "Thing");
    EXPECT_EQ(holder->layer, 8);
    EXPECT_EQ(holder->transform().localPosition, Vec3(1, 2, 3));
    // A single number for scale stands for all three axes, so 2 becomes (2, 2, 2); an array sets
    // them one by one.
    EXPECT_EQ(holder->transform().localScale, Vec3(2));
    EXPECT_NEAR(holder->transform().localEulerAngles().y, 90, 1e-3);
    auto* p = holder->getComponent<Probe>();
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->flag);
    EXPECT_EQ(p->count, 7);
    EXPECT_FLOAT_EQ(p->speed, 2.5f);
    EXPECT_DOUBLE_EQ(p->precise, 0.125);
    EXPECT_EQ(p->label, "hello");
    EXPECT_EQ(p->v2, Vec2(3, 4));
    EXPECT_EQ(p->v3, Vec3(5, 6, 7));
    EXPECT_EQ(p->v4, Vec4(1, 0, 1, 0));
    // The file gives Euler angles in degrees but the field is a quaternion, so the angle comes
    // back only within rounding and needs a tolerance.
    EXPECT_NEAR(eulerFromQuat(p->rot).x, 90, 1e-3);
    EXPECT_FLOAT_EQ(p->color.r, 1);
    // The digits are red, green, blue, alpha. In "#ff800080" ff gives 1, 80 is 128 and gives 128 /
    // 255, about 0.502, 00 gives 0, and the last 80 is the alpha.
    EXPECT_NEAR(p->color.g, 128 / 255.0, 1e-6);
    EXPECT_FLOAT_EQ(p->color.b, 0);
    EXPECT_NEAR(p->color.a, 128 / 255.0, 1e-6);
    // A key may be just time and value, as [0, 1], or carry its tangents too, as [2, 3, 0.5, 0.5].
    ASSERT_EQ(p->curve.keys().size(), 2u);
    EXPECT_FLOAT_EQ(p->curve.evaluate(0), 1);
    EXPECT_FLOAT_EQ(p->curve.keys()[1].outTangent, 0.5f);
    EXPECT_TRUE(p->list.empty());
    EXPECT_EQ(p->words, (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(p->mode, Mode::Wild);

    Object* kid = engine.findPath("Other/Kid");
    EXPECT_EQ(p->target.get(), kid);
    // "Holder" names an object, but peer is a component handle, so it resolves to the Probe on
    // that object, here the very component that holds the reference.
    EXPECT_EQ(p->peer.get(), p);
    ASSERT_EQ(p->many.size(), 3u);
    EXPECT_EQ(p->many[0].get(), holder);
    EXPECT_EQ(p->many[1].get(), engine.findPath("Other"));
    // A null entry keeps its place as an empty handle, which is why the size above is 3 and not 2.
    EXPECT_FALSE(p->many[2]);
    // Created once, after the references were set; the inactive child's component waits.
    EXPECT_EQ(p->created, 1);
    EXPECT_TRUE(p->targetAtCreate);
    EXPECT_FALSE(kid->activeSelf());
    EXPECT_FALSE(kid->getComponent<Other>()->enabled);
    EXPECT_FALSE(kid->getComponent<Other>()->created());
}

// Two instances of one prefab stand side by side, Left plain and Right overridden. Checking both
// shows that an override on one does not leak into the other and that each instance's references
// stay inside it.
TEST_F(SceneLoaderTest, PrefabInstancesKeepTheirOwnReferencesAndOverrides) {
    // Paths in a prefab start at the prefab's own root: "Glow" is its child and "." is the root
    // itself.
    content.write("prefabs/Ball.json", R"({
      "format": 1, "name": "Ball", "layer": 8,
      "components": [{"type": "Probe", "target": "Glow", "peer": ".", "count": 1}],
      "children": [{"name": "Glow", "components": [{"type": "Other", "amount": 1}]},
                   {"prefab": "Spark"}]})");
    // Nested inside Ball, "." must still mean Spark's root and not Ball's.
    content.write("prefabs/Spark.json", R"({
      "format": 1, "name": "Spark", "active": false,
      "components": [{"type": "Probe", "target": "."}]})");
    // An override key is an optional child path, then a component type, then a field.
    // "Probe.count" sets one field on the root, while "Glow/Other" with an object sets several at
    // once. Object and Transform are addressed in the same way as components. "HUD" lies outside
    // the prefab, so an overriding reference has to be looked up in the scene.
    content.write("scenes/Two.json", R"({
      "format": 1,
      "objects": [
        {"name": "HUD"},
        {"prefab": "Ball", "name": "Left", "transform": {"position": [-1, 0, 0]}},
        {"prefab": "Ball", "name": "Right", "transform": {"position": [1, 0, 0]},
         "overrides": {"Probe.count": 4, "Probe.target": "HUD", "Glow/Other": {"amount": 9, "enabled": false},
                       "Spark/Object.active": true, "Glow/Transform.scale": [1, 2, 3]},
         "children": [{"name": "Extra"}]}
      ]})");
    registerAll();
    ASSERT_TRUE(errors.empty()) << errors.front();
    ASSERT_TRUE(engine.loadSceneNow("Two"));

    Object* left = engine.findPath("Left");
    Object* right = engine.findPath("Right");
    ASSERT_TRUE(left && right);
    EXPECT_EQ(left->layer, 8);
    EXPECT_EQ(left->transform().localPosition, Vec3(-1, 0, 0));
    auto* lp = left->getComponent<Probe>();
    auto* rp = right->getComponent<Probe>();
    // Both instances have a child named Glow, so comparing pointers, not names, is what proves the
    // handle landed in the right one.
    EXPECT_EQ(lp->target.get(), left->find("Glow"));
    EXPECT_EQ(lp->peer.get(), lp);
    EXPECT_EQ(lp->count, 1);
    EXPECT_EQ(rp->peer.get(), rp);
    EXPECT_EQ(rp->count, 4);
    EXPECT_EQ(rp->target.get(), engine.findPath("HUD"));
    EXPECT_FLOAT_EQ(left->findPath("Glow")->getComponent<Other>()->amount, 1);
    EXPECT_FLOAT_EQ(right->findPath("Glow")->getComponent<Other>()->amount, 9);
    EXPECT_FALSE(right->findPath("Glow")->getComponent<Other>()->enabled);
    EXPECT_EQ(right->findPath("Glow")->transform().localScale, Vec3(1, 2, 3));
    EXPECT_FALSE(left->find("Spark")->activeSelf());
    EXPECT_TRUE(right->find("Spark")->activeSelf());
    EXPECT_EQ(right->find("Spark")->getComponent<Probe>()->target.get(), right->find("Spark"));
    EXPECT_TRUE(right->find("Extra"));
    // Glow and Spark from the prefab plus Extra from the scene: children listed on an instance are
    // added to the prefab's own and do not replace them.
    EXPECT_EQ(right->childCount(), 3u);
}

TEST_F(SceneLoaderTest, ASceneThatFailsToBuildLeavesTheOldSceneInPlace) {
    content.write("scenes/Good.json", R"({"format": 1, "objects": [{"name": "Stay", "components": [{"type": "Other"}]}]})");
    // Linker's handle type has no codec, so only the build can tell that B lacks an Other.
    content.write("scenes/Late.json",
                  R"({"format": 1, "objects": [{"name": "A", "components": [{"type": "Probe"}, {"type": "Linker", "other": "B"}]},
                                                {"name": "B"}]})");
    registerAll();
    ASSERT_TRUE(errors.empty()) << errors.front();
    ASSERT_TRUE(engine.loadSceneNow("Good"));
    // The pointer is kept to compare identity later. A Good scene torn down and built again would
    // have the right name and still fail the check.
    Object* stay = engine.findPath("Stay");
    log::startCapture();
    EXPECT_FALSE(engine.loadSceneNow("Late"));
    auto lines = log::stopCapture();
    EXPECT_EQ(engine.activeSceneName(), "Good");
    EXPECT_EQ(engine.findPath("Stay"), stay);
    // A comes before the fault in the file, so a partly built scene let into the engine would show
    // up here.
    EXPECT_FALSE(engine.findPath("A"));
    ASSERT_FALSE(lines.empty());
    // The pointer counts from zero: object 0 is A, and its component 1 is the Linker, after the
    // Probe at 0.
    EXPECT_NE(lines.back().find("content/scenes/Late.json: /objects/0/components/1/other: \"B\" has no Other component"),
              std::string::npos)
        << lines.back();
}

TEST_F(SceneLoaderTest, OnlyValidShippedScenesCanBeLoaded) {
    content.write("scenes/Good.json", R"({"format": 1, "objects": []})");
    content.write("scenes/Bad.json", R"({"format": 1, "objects": [{"name": "A", "components": [{"type": "Nope"}]}]})");
    content.write("scenes/notes.txt", "not a scene");
    // This is a valid scene outside the scenes folder, so refusing "../Secret" below can only come
    // from the name and not from the contents.
    content.write("Secret.json", R"({"format": 1, "objects": []})");
    registerAll();
    // Only Bad.json is reported. The text file is no scene and so no fault, and one broken scene
    // does not keep Good from being registered.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "content/scenes/Bad.json: /objects/0/components/0/type: unknown component type \"Nope\"");
    EXPECT_TRUE(engine.canLoadScene("Good"));
    EXPECT_FALSE(engine.canLoadScene("Bad"));
    EXPECT_FALSE(engine.canLoadScene("notes"));
    // Names from outside are compared with the folder's listing, never joined into paths.
    for (const char* name : {"../Secret", "../scenes/Good", "Good.json", "/tmp/Good", ""}) {
        EXPECT_FALSE(engine.canLoadScene(name)) << name;
        // The library is asked as well as the engine, so a name is refused at both levels.
        EXPECT_FALSE(lib->has(ContentKind::Scene, name)) << name;
    }
}

TEST_F(SceneLoaderTest, TheListingHoldsTheStemsOfJsonFilesOnly) {
    // Only the final ".json" is cut off, so "B.b.json" gives "B.b". A bare ".json", another letter
    // case and a further suffix are all left out.
    for (const char* file : {"A.json", "B.b.json", ".json", "C.txt", "D.JSON", "E.json.bak", "json"})
        content.write(std::string("prefabs/") + file, R"({"format": 1, "name": "P"})");
    // A folder with a fitting name must not be listed as a prefab.
    std::filesystem::create_directories(content.root() / "prefabs" / "F.json");
    EXPECT_EQ(content.library()->names(ContentKind::Prefab), (std::vector<std::string>{"A", "B.b"}));
}

// Start-up only lists the folder: a broken scene is offered like any other and refused when it is
// loaded, with the same fault, while the engine stays in the scene it was in.
TEST_F(SceneLoaderTest, ALazilyRegisteredSceneIsValidatedWhenItIsLoaded) {
    content.write("scenes/Good.json", R"({"format": 1, "objects": [{"name": "Stay"}]})");
    content.write("scenes/Bad.json", R"({"format": 1, "objects": [{"name": "A", "components": [{"type": "Nope"}]}]})");
    content.write("scenes/Unreadable.json", R"({"format": 1, "objects": [)");
    content.write("Secret.json", R"({"format": 1, "objects": []})");
    lib = content.library();
    registerShippedScenesLazily(engine, lib, testComponents(), testCodecs());
    for (const char* name : {"../Secret", "Good.json", ""}) EXPECT_FALSE(engine.canLoadScene(name)) << name;
    ASSERT_TRUE(engine.loadSceneNow("Good"));
    EXPECT_EQ(engine.lastLoadFailure(), "");
    Object* stay = engine.findPath("Stay");
    ASSERT_TRUE(stay);
    // The fault is the expected start of the message. For Unreadable it stops after the path,
    // which leaves the parser's own wording open.
    struct Case {
        const char* scene;
        const char* fault;
    };
    for (const Case& c : {Case{"Bad", "content/scenes/Bad.json: /objects/0/components/0/type: unknown component type \"Nope\""},
                          Case{"Unreadable", "content/scenes/Unreadable.json: "}}) {
        SCOPED_TRACE(c.scene);
        EXPECT_TRUE(engine.canLoadScene(c.scene));
        // The second attempt shows that a failed load leaves nothing behind that would change the
        // next answer.
        for (int attempt = 0; attempt < 2; ++attempt) {
            EXPECT_FALSE(engine.loadSceneNow(c.scene));
            // With position 0, rfind can match only at the very start, so a result of 0 means the
            // message begins with the fault and anything else gives npos.
            EXPECT_EQ(engine.lastLoadFailure().rfind(c.fault, 0), 0u) << engine.lastLoadFailure();
            EXPECT_EQ(engine.activeSceneName(), "Good");
            EXPECT_EQ(engine.findPath("Stay"), stay);
            EXPECT_FALSE(engine.findPath("A"));
        }
    }
    // The whole-content check still finds both.
    registerAll();
    // Bad and Unreadable; Good is valid and Secret.json lies outside the scenes folder.
    EXPECT_EQ(errors.size(), 2u);
}

TEST_F(SceneLoaderTest, CheckContentReportsTheFirstFaultOfAnyKind) {
    content.write("scenes/Good.json", R"({"format": 1, "objects": [{"prefab": "P"}]})");
    content.write("prefabs/P.json", R"({"format": 1, "name": "P"})");
    EXPECT_EQ(checkContent(content.library(), testComponents(), testCodecs()), "");
    // No scene uses Q, so the check has to go through the prefabs themselves and not just those
    // that scenes reach.
    content.write("prefabs/Q.json", R"({"format": 1, "name": "Q", "components": [{"type": "Other", "amount": []}]})");
    EXPECT_EQ(checkContent(content.library(), testComponents(), testCodecs()),
              "content/prefabs/Q.json: /components/0/amount: expected a number, got an array");
}

// What a scene file says, the copy says too: encode, load, copy, encode again.
TEST_F(SceneLoaderTest, TestTypesSurviveFileAndCopy) {
    Probe original;
    original.flag = true;
    original.count = 9;
    original.rot = quatFromEuler({10, 20, 30});
    original.mode = Mode::Wild;
    original.curve = Curve({{0, 1, 2, 3}, {1, 4, 5, 6}});
    SceneLoader loader = content.loader();
    Json encoded = loader.encodeComponent(original, {});
    // Json::array spells out the one-element lists, since a bare brace list around a single value
    // may be taken as that value and not as an array holding it.
    Json scene = {{"format", 1}, {"objects", Json::array({{{"name", "A"}, {"components", Json::array({encoded})}}})}};
    content.write("scenes/Trip.json", scene.dump());
    registerAll();
    ASSERT_TRUE(engine.loadSceneNow("Trip"));
    Object& copy = engine.instantiate(*engine.findPath("A"));
    Json loaded = loader.encodeComponent(*engine.findPath("A")->getComponent<Probe>(), {});
    Json copied = loader.encodeComponent(*copy.getComponent<Probe>(), {});
    // The comparison is exact, rotation included: the copy has to hold the same quaternion, as
    // both sides go through the same encoding.
    EXPECT_EQ(loaded, copied);
    // Rotations pass through Euler angles, so compare those with a tolerance.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(loaded["rot"][i].get<double>(), encoded["rot"][i].get<double>(), 1e-3);
    // With the rotation taken out of both, the remaining fields must match exactly.
    loaded.erase("rot");
    encoded.erase("rot");
    EXPECT_EQ(loaded, encoded);
}

}  // namespace

namespace {

// A codec added again replaces the first for loading, whether it is added by its type or by its
// type's index, and also for a loader made before the change.
TEST(CodecRegistryTest, TheLastCodecAddedForATypeIsTheOneUsed) {
    // Builds a codec that ignores the JSON and stores a constant, so the value read shows which
    // codec ran. It writes through a float pointer and may only be registered for float.
    auto fixed = [](float value) {
        return FieldCodec{"number", [value](const Json&, void* f, DecodeContext&, const std::string&, const FieldOptions&) {
                              *static_cast<float*>(f) = value;
                          },
                          [](const void*, const EncodeContext&) { return Json(0); }};
    };
    TempContent content;
    content.write("scenes/S.json", R"({"format": 1, "objects": [{"name": "A", "components": [{"type": "Probe", "speed": 1}]}]})");
    CodecRegistry codecs;
    addCoreCodecs(codecs);
    SceneLoader loader(content.library(), testComponents(), codecs);
    // Parses the file anew on each call with the one loader made above, so a codec swapped in
    // between calls has to take effect without a new loader.
    auto speed = [&] {
        SceneDesc desc = loader.parseScene("S");
        // Returns the number by value, because the description that owns the component dies with
        // this call.
        return static_cast<Probe&>(*desc.roots[0]->components[0].component).speed;
    };
    // The core codec reads the 1 from the file; the later 2 and 3 can come only from the
    // replacements.
    EXPECT_EQ(speed(), 1.0f);
    codecs.add<float>(fixed(2));
    EXPECT_EQ(speed(), 2.0f);
    codecs.add(typeid(float), fixed(3));
    EXPECT_EQ(speed(), 3.0f);
}

}  // namespace
