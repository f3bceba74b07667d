/*
 * Checks the mesh and object deformers by running them in a small engine and comparing vertices,
 * positions and scales with values worked out by hand. DeformerTest gives each test an empty
 * scene, puts meshes on objects and advances frames; EffectorTest adds a row of three children and
 * an effector to it. A test adds the component, sets its fields, then calls run, because the
 * results show only after a frame has passed. Frame counts matter: a few frames do for the bends
 * and blends, while the effector tests need hundreds to let the easing settle. LogCapture serves
 * the tests that expect a refusal with a logged line.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/render/MeshRenderer.h"
#include "engine/render/NullRenderer.h"
#include "engine/scene/Engine.h"
#include "engine/services/Log.h"
#include "game/effects/CurveShapeDeformer.h"
#include "game/effects/EffectorDeformer.h"
#include "game/effects/EffectorVal.h"
#include "game/effects/SimpleBlendShape.h"

using tovrel::Vec3;

namespace {

constexpr float kFrame = 1.0f / 50.0f;  // one physics step per frame

// Lines logged from its creation until the first question.
struct LogCapture {
    LogCapture() {
        tovrel::log::setStderr(false);
        tovrel::log::startCapture();
    }
    // Ends the capture if has() was not called, so that a test which stops early does not leave it
    // running for the next one. Stderr output is switched back on in both cases.
    ~LogCapture() {
        if (!stopped) tovrel::log::stopCapture();
        tovrel::log::setStderr(true);
    }
    // The first call ends the capture and keeps its lines; later calls search those same lines.
    // Ask only after the frames that should log have run, since anything logged later is missed.
    bool has(const std::string& part) {
        if (!stopped) lines = tovrel::log::stopCapture();
        stopped = true;
        for (const auto& l : lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> lines;
    bool stopped = false;
};

class DeformerTest : public ::testing::Test {
protected:
    // Also called by hand in the effector case table, to get a fresh scene for each case within
    // one test.
    void SetUp() override { engine.resetScene("Deformers"); }
    // The mesh pointer goes to the renderer as it is, so passing the same pointer twice makes two
    // objects share one mesh. The bend test relies on this.
    tovrel::Object& meshObject(const std::string& name, std::shared_ptr<tovrel::Mesh> mesh) {
        tovrel::Object& o = engine.createObject(name);
        o.addComponent<tovrel::MeshRenderer>().mesh = std::move(mesh);
        return o;
    }
    void run(int frames) {
        for (int i = 0; i < frames; ++i) engine.frame(kFrame);
    }
    tovrel::Engine engine;
};

// A column of vertices from y = -1 to y = 3, so the height range is [-1, 3].
std::shared_ptr<tovrel::Mesh> column() {
    return tovrel::Mesh::fromArrays("column", {{0, -1, 0}, {1, 0, 0}, {0, 1, 0}, {1, 3, 0}}, {0, 1, 2, 1, 3, 2});
}

// With the range [-1, 3], v[2] at y = 1 sits halfway up, so its lift must fall strictly between
// the bottom's 0 and the top's 1. The test pins no exact value for it, which leaves the curve's
// shape between the ends open.
TEST_F(DeformerTest, BendLiftsTheTopByHalfTheMultiplierAndKeepsTheBottom) {
    auto shared = column();
    tovrel::Object& bent = meshObject("Bent", shared);
    tovrel::Object& other = meshObject("SharesTheMesh", shared);
    auto& deformer = bent.addComponent<CurveShapeDeformer>();
    deformer.Multiplier = 2;
    run(3);
    // Fetched after the run on purpose: the shared mesh keeps its shape, so by now the bent
    // object's renderer holds a different mesh. A pointer taken before the run would show the
    // unbent column.
    const auto& v = bent.getComponent<tovrel::MeshRenderer>()->mesh->vertices();
    ASSERT_EQ(v.size(), 4u);
    EXPECT_FLOAT_EQ(deformer.lowestHeight(), -1);
    EXPECT_FLOAT_EQ(deformer.highestHeight(), 3);
    EXPECT_FLOAT_EQ(v[0].y, -1);        // at the lowest height: the curve's start, 0
    EXPECT_FLOAT_EQ(v[3].y, 3 + 1.0f);  // at the top: 0.5 x Multiplier
    EXPECT_GT(v[2].y, 1);
    EXPECT_LT(v[2].y, 2);
    EXPECT_FLOAT_EQ(v[3].x, 1);  // only the deform axis moves
    // The other user of the mesh keeps its shape.
    EXPECT_FLOAT_EQ(other.getComponent<tovrel::MeshRenderer>()->mesh->vertices()[3].y, 3);
    EXPECT_FLOAT_EQ(shared->vertices()[3].y, 3);
}

TEST_F(DeformerTest, BendFollowsItsAxisAndRepeatsFromTheOriginal) {
    tovrel::Object& bent = meshObject("Bent", column());
    auto& deformer = bent.addComponent<CurveShapeDeformer>();
    // The height along y still picks the place on the curve, while the displacement goes to z. The
    // top vertex reads the linear curve at 1 and moves from z = 0 to 1, with its y left at 3.
    deformer.DeformAxis = Axis::Z;
    deformer.Refinecurve = tovrel::Curve::linear(0, 0, 1, 1);
    run(10);  // ten steps: still one displacement, not ten
    const auto& v = bent.getComponent<tovrel::MeshRenderer>()->mesh->vertices();
    EXPECT_FLOAT_EQ(v[3].z, 1);
    EXPECT_FLOAT_EQ(v[3].y, 3);
    deformer.Multiplier = 3;  // a changed setting shows at the next step
    // v is still the reference taken before the change, so this also needs the deformer to rewrite
    // the vertices of the same mesh. Adding to the last result would give 1 + 3 = 4 instead of 3.
    run(1);
    EXPECT_FLOAT_EQ(v[3].z, 3);
}

TEST_F(DeformerTest, StaticBendDeformsOnceAndAFlatMeshStaysFinite) {
    tovrel::Object& flat = meshObject("Flat", tovrel::Mesh::plane(2));
    auto& deformer = flat.addComponent<CurveShapeDeformer>();
    // All vertices of the plane have the same height, so a place within the height range would be
    // 0 / 0. The constant curve gives 0.25 wherever it is read, which makes the expected lift
    // independent of how that case is resolved.
    deformer.Refinecurve = tovrel::Curve::constant(0.25f);
    deformer.isStatic = true;
    run(1);
    const auto& v = flat.getComponent<tovrel::MeshRenderer>()->mesh->vertices();
    for (const Vec3& p : v) {
        ASSERT_TRUE(std::isfinite(p.y));
        EXPECT_FLOAT_EQ(p.y, 0.25f);
    }
    // If the bend ran again, this would raise the lift to 4 x 0.25 = 1, so an unchanged 0.25 shows
    // that the static flag holds.
    deformer.Multiplier = 4;
    run(3);
    EXPECT_FLOAT_EQ(v[0].y, 0.25f);  // static: never again
}

// The menu's tiles are copies of the newest tile, reeds and all: each copy of a bent stalk must
// be bent once from the shared shape, not bent again on top of its source's bend.
TEST_F(DeformerTest, ACopyOfABentObjectIsBentOnceNotAgain) {
    tovrel::Object& first = meshObject("Stalk", tovrel::Meshes::get("column"));
    auto& deformer = first.addComponent<CurveShapeDeformer>();
    deformer.DeformAxis = Axis::X;
    deformer.Multiplier = 3;
    deformer.isStatic = true;
    run(1);
    auto topX = [](tovrel::Object& o) {
        float most = -1e9f;
        for (const Vec3& p : o.getComponent<tovrel::MeshRenderer>()->mesh->vertices()) most = std::max(most, p.x);
        return most;
    };
    const float bent = topX(first);
    EXPECT_GT(bent, 1.0f);
    // Each copy is taken from the copy before it, not from the first stalk. A bend applied on top
    // of the source's bend would therefore add up over twenty generations and be plain to see.
    tovrel::Object* newest = &first;
    for (int i = 0; i < 20; ++i) {
        newest = &engine.instantiate(*newest, nullptr);
        // Gives the new copy's deformer its one static bend before it becomes the source of the
        // next copy.
        run(1);
    }
    EXPECT_FLOAT_EQ(topX(*newest), bent);
    EXPECT_FLOAT_EQ(topX(first), bent);
}

TEST_F(DeformerTest, BlendWeightsReproduceBothShapesAndExtrapolate) {
    auto source = tovrel::Mesh::fromArrays("src", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2},
                                           {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}});
    auto target = tovrel::Mesh::fromArrays("dst", {{0, 0, 2}, {3, 0, 0}, {0, 1, 0}}, {0, 1, 2},
                                           {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}});
    tovrel::Object& shape = meshObject("Shape", source);
    tovrel::Object& goal = meshObject("Goal", target);
    auto& blend = shape.addComponent<SimpleBlendShape>();
    blend.targetMeshObject.reset(&goal);
    struct Case {
        float weight;
        Vec3 vertex0, vertex1, normal0;
    };
    // Each value is source + weight x (target - source), without clamping. For vertex 1, x is 1 +
    // 2 x weight: 2 at weight 0.5, 5 at weight 2 and -1 at weight -1. The normals follow the same
    // rule, so weight 2 gives (0, 0, -1) + 2 x (0, 1, 1) = (0, 2, 1).
    for (const Case& c : {Case{0, {0, 0, 0}, {1, 0, 0}, {0, 0, -1}}, Case{1, {0, 0, 2}, {3, 0, 0}, {0, 1, 0}},
                          Case{0.5f, {0, 0, 1}, {2, 0, 0}, {0, 0.5f, -0.5f}},
                          Case{2, {0, 0, 4}, {5, 0, 0}, {0, 2, 1}}, Case{-1, {0, 0, -2}, {-1, 0, 0}, {0, -1, -2}}}) {
        blend.Weight = c.weight;
        run(1);
        const auto& mesh = *shape.getComponent<tovrel::MeshRenderer>()->mesh;
        const std::string what = "weight " + std::to_string(c.weight);
        EXPECT_EQ(mesh.vertices()[0], c.vertex0) << what;
        EXPECT_EQ(mesh.vertices()[1], c.vertex1) << what;
        EXPECT_EQ(mesh.normals()[0], c.normal0) << what;  // not renormalised
    }
    // The blend must write to the object's own mesh; the source asset stays usable by others.
    EXPECT_EQ(source->vertices()[1], Vec3(1, 0, 0));
}

// The column has only four vertices, fewer than the box, so some box vertices would have no
// partner to blend with. The whole blend is refused: the result must equal an untouched box, not
// one blended in part.
TEST_F(DeformerTest, BlendTowardsASmallerTargetIsRefused) {
    LogCapture log;
    tovrel::Object& shape = meshObject("Shape", tovrel::Mesh::box());
    tovrel::Object& goal = meshObject("Goal", column());
    auto& blend = shape.addComponent<SimpleBlendShape>();
    blend.targetMeshObject.reset(&goal);
    blend.Weight = 1;
    run(2);
    EXPECT_TRUE(log.has("fewer vertices"));
    EXPECT_EQ(shape.getComponent<tovrel::MeshRenderer>()->mesh->vertices(), tovrel::Mesh::box()->vertices());
}

class EffectorTest : public DeformerTest {
protected:
    // Three children on the x axis at 0, 3 and 6; the effector at x = 0.
    template <class D>
    D& field(bool withSettings = true) {
        // The children are created in order and parented at once, so child(i) in position() and
        // scale() is the one placed at x = 3 x i. Their scale of 2 differs from 1 so that adding
        // and multiplying give results that can be told from a plain overwrite.
        group = &engine.createObject("Field");
        for (int i = 0; i < 3; ++i) {
            tovrel::Object& c = engine.createObject("Child" + std::to_string(i));
            c.setParent(group);
            c.transform().setPosition({3.0f * i, 0, 0});
            c.transform().localScale = {2, 2, 2};
        }
        effector = &engine.createObject("Effector");
        // Stays null when a test asks for an effector without settings, so such a test must not
        // touch this pointer.
        settings = withSettings ? &effector->addComponent<EffectorVal>() : nullptr;
        D& d = group->addComponent<D>();
        d.Effector.reset(effector);
        return d;
    }
    Vec3 position(int i) const { return group->child(i)->transform().position(); }
    Vec3 scale(int i) const { return group->child(i)->transform().localScale; }

    tovrel::Object* group = nullptr;
    tovrel::Object* effector = nullptr;
    EffectorVal* settings = nullptr;
};

// 200 frames are 4 s of steps, enough for the easing to come within the tolerances. Moving the
// effector to x = 100 puts all three children out of reach, and they must return to their rest
// height.
TEST_F(EffectorTest, NearChildrenRiseAndEaseBackWhenTheEffectorLeaves) {
    field<ObjectTransformEffectorDeformer>();
    run(1);
    // The first step eases by EffectorRecoverySpeed x step = 0.2 of the way.
    EXPECT_NEAR(position(0).y, 0.2f, 1e-5f);
    run(200);
    EXPECT_NEAR(position(0).y, 1, 1e-4f);
    EXPECT_NEAR(position(1).y, 1, 1e-4f);  // exactly at the radius: inside
    EXPECT_NEAR(position(2).y, 0, 1e-6f);
    effector->transform().setPosition({100, 0, 0});
    run(200);
    EXPECT_NEAR(position(0).y, 0, 1e-4f);
    EXPECT_NEAR(position(1).y, 0, 1e-4f);
}

TEST_F(EffectorTest, ScaleVariantAddsOrMultipliesAndInvertedAffectsTheFarOnes) {
    auto& d = field<ObjectScaleEffectorDeformer>();
    run(300);
    EXPECT_NEAR(scale(0).y, 3, 1e-4f);  // rest 2 plus 1
    EXPECT_NEAR(scale(0).x, 2, 1e-6f);
    EXPECT_NEAR(scale(2).y, 2, 1e-6f);
    d.UseAsMultiplier = true;
    // In multiplier mode 1 leaves an axis alone, so x and z are set to 1 to keep their rest scale
    // of 2 while y goes to 3.
    d.ScaleX = 1;
    d.ScaleY = 1.5f;
    d.ScaleZ = 1;
    run(300);
    EXPECT_NEAR(scale(0).y, 3, 1e-4f);  // 1 x 2 x 1.5
    EXPECT_NEAR(scale(0).x, 2, 1e-4f);
    settings->Inverted = true;
    run(300);
    EXPECT_NEAR(scale(0).y, 2, 1e-4f);  // near: rests
    EXPECT_NEAR(scale(2).y, 3, 1e-4f);  // far: displaced
}

// With radius 6 the children at 0, 3 and 6 read the curve at 0, 0.5 and 1. The curve falls from 1
// to 0, so they rise by 1, 0.5 and 0.
TEST_F(EffectorTest, FalloffIsReadByDistanceOverRadius) {
    field<ObjectTransformEffectorDeformer>();
    settings->EffectorDistance = 6;
    settings->FallOffCurve = tovrel::Curve::linear(0, 1, 1, 0);
    run(400);
    EXPECT_NEAR(position(0).y, 1, 1e-4f);
    EXPECT_NEAR(position(1).y, 0.5f, 1e-4f);
    EXPECT_NEAR(position(2).y, 0, 1e-4f);  // at the radius: inside, strength 0
}

TEST_F(EffectorTest, MissingOrBrokenEffectorsLogAndDoNothing) {
    struct Case {
        const char* what;
        int setup;
        const char* line;
    };
    // Setup 0 clears the effector reference, 1 leaves out the EffectorVal component, 2 and 3 set
    // an unusable radius. The first two must log the same line.
    for (const Case& c : {Case{"no effector", 0, "Please assign an effector"},
                          Case{"no settings", 1, "Please assign an effector"},
                          Case{"radius 0", 2, "EffectorDistance of 0"},
                          Case{"negative radius", 3, "EffectorDistance of -1"}}) {
        SetUp();
        LogCapture log;
        auto& d = field<ObjectTransformEffectorDeformer>(c.setup != 1);
        if (c.setup == 0) d.Effector.reset();
        if (c.setup == 2) settings->EffectorDistance = 0;
        if (c.setup == 3) settings->EffectorDistance = -1;
        run(20);
        EXPECT_TRUE(log.has(c.line)) << c.what;
        // Compared exactly, without a tolerance: a refused effector may not move the children even
        // slightly, and a NaN from dividing by the radius would fail here too.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(position(i), Vec3(3.0f * i, 0, 0)) << c.what;
    }
}

}  // namespace
