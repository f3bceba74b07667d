/*
 * Checks the frames a renderer builds without drawing them: which objects get in, how they group
 * into batches, and what the counters say. The fixture sets up one engine with statistics switched
 * on and a camera at z = -20; a test then fills the scene, runs engine.frame, and reads stats()
 * and lastFrame(). Both describe the frame just run, so they are read after it and before the
 * next. Statistics have to be on before that frame, or the counters stay at zero.
 */
#include <gtest/gtest.h>

#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/NullRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/PointLight.h"
#include "engine/render/TrailRenderer.h"
#include "engine/scene/Engine.h"

using namespace tovrel;

namespace {

class NullRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        renderer = &engine.addSystem(std::make_unique<NullRenderer>());
        renderer->enableStatistics();
        // Code that asks the engine for a RenderSystem gets this renderer through the alias, since
        // it was added under its own type.
        engine.aliasSystem<RenderSystem>(*renderer);
        engine.resetScene("Null");
        Object& cam = engine.createObject("Camera");
        cam.tag = "MainCamera";
        cam.transform().localPosition = {0, 2, -20};
        camera = &cam.addComponent<Camera>();
    }
    // Boxes from here share one mesh, so two that are given the same material can land in one
    // batch. The reference lets a test change the renderer or its object afterwards.
    MeshRenderer& box(const Vec3& pos, std::shared_ptr<Material> m) {
        Object& o = engine.createObject("Box");
        o.transform().localPosition = pos;
        auto& r = o.addComponent<MeshRenderer>();
        r.mesh = Meshes::get("box");
        r.sharedMaterial = std::move(m);
        return r;
    }
    Engine engine;
    NullRenderer* renderer = nullptr;
    Camera* camera = nullptr;
};

TEST_F(NullRendererTest, AnEngineDrawsOnlyItsOwnComponents) {
    auto m = std::make_shared<Material>("m", Color::white());
    box({0, 0, 5}, m);
    {
        // A second engine beside the first, as a tool or test may make, with boxes of its own.
        Engine other;
        auto& otherRenderer = other.addSystem(std::make_unique<NullRenderer>());
        otherRenderer.enableStatistics();
        other.resetScene("Other");
        other.createObject("Camera").addComponent<Camera>();
        // Four boxes here against one in the fixture: were the engines to mix their components, a
        // count would be 5 rather than 4 or 1. Mesh and material are the same on both sides, so
        // nothing but the owning engine tells them apart.
        for (int i = 0; i < 4; ++i) {
            auto& r = other.createObject("Box").addComponent<MeshRenderer>();
            r.mesh = Meshes::get("box");
            r.sharedMaterial = m;
        }
        other.frame(1.0f / 60);
        EXPECT_EQ(otherRenderer.stats().instances, 4);
        engine.frame(1.0f / 60);
        EXPECT_EQ(renderer->stats().instances, 1);
        EXPECT_EQ(Camera::main(engine), camera);
    }
    // Run once more after the second engine is gone, so its teardown must leave the first engine's
    // components in place.
    engine.frame(1.0f / 60);
    EXPECT_EQ(renderer->stats().instances, 1);
}

TEST_F(NullRendererTest, ThreeHundredBoxesOfOneMeshAreOneInstancedDraw) {
    auto ground = std::make_shared<Material>("ground", Color(0.3f, 0.3f, 0.4f, 1));
    for (int i = 0; i < 300; ++i) {
        // A grid of 30 columns and 10 rows, in view from the camera. Box 37 gets x = 37 % 30 - 15
        // = -8 and y = 37 / 30 - 5 = -4.
        auto& r = box({static_cast<float>(i % 30) - 15, static_cast<float>(i / 30) - 5, 5}, ground);
        // Tinted copies still share the batch: colours travel per instance.
        if (i % 7 == 0) r.material().color = Color::red();
    }
    auto balls = std::make_shared<Material>("ball", Color::white());
    for (int i = 0; i < 3; ++i) {
        Object& o = engine.createObject("Ball");
        o.transform().localPosition = {static_cast<float>(i), 0, 0};
        auto& r = o.addComponent<MeshRenderer>();
        r.mesh = Meshes::get("sphere");
        r.sharedMaterial = balls;
    }
    engine.frame(1.0f / 60);
    const RenderStats& s = renderer->stats();
    EXPECT_EQ(s.instances, 303);
    EXPECT_EQ(s.batches, 2);
    EXPECT_EQ(s.drawCalls, 2 + RenderSystem::kFullscreenDraws) << "two instanced draws and the fixed passes";
    const auto& f = renderer->lastFrame();
    ASSERT_EQ(f.batches.size(), 2u);
    EXPECT_EQ(f.batches[0].count + f.batches[1].count, 303u);
}

TEST_F(NullRendererTest, CopiesOfOneShapeBentApartShareOneDraw) {
    auto m = std::make_shared<Material>();
    // Gives one box its own copy of the column mesh and shears it, moving each vertex sideways by
    // lean times its height: with lean 0.39 a vertex at y = 2 moves 0.78. Only positions are
    // replaced, so the copy still counts as the same shape for batching.
    auto bent = [&](const Vec3& at, float lean) -> Mesh& {
        auto& r = box(at, m);
        r.mesh = Meshes::get("column");
        Mesh& own = r.ownMesh();
        std::vector<Vec3> v = own.vertices();
        for (Vec3& p : v) p.x += lean * p.y;
        own.updateVertices(v);
        return own;
    };
    for (int i = 0; i < 40; ++i) bent({static_cast<float>(i % 10) - 5, static_cast<float>(i / 10), 5}, 0.01f * i);
    // One whose triangles were set anew is a shape of its own, drawn as before.
    Mesh& apart = bent({0, -3, 5}, 0.2f);
    // The triangles are the same as before, passed as a fresh copy; the act of setting them is
    // enough to part this mesh from the shared shape.
    apart.setIndices(std::vector<uint32_t>(apart.indices()));
    engine.frame(1.0f / 60);
    const FrameData& f = renderer->lastFrame();
    ASSERT_EQ(f.batches.size(), 2u);
    const MeshBatch& shared = f.batches[0].count == 40 ? f.batches[0] : f.batches[1];
    const MeshBatch& own = &shared == &f.batches[0] ? f.batches[1] : f.batches[0];
    EXPECT_EQ(shared.count, 40u);
    EXPECT_TRUE(shared.pulled);
    EXPECT_EQ(own.count, 1u);
    EXPECT_FALSE(own.pulled);
    EXPECT_EQ(own.mesh, &apart);
    // instanceMeshes runs alongside instances, so one index serves both, and a batch covers first
    // up to first + count.
    ASSERT_EQ(f.instanceMeshes.size(), f.instances.size());
    for (uint32_t i = shared.first; i < shared.first + shared.count; ++i)
        EXPECT_EQ(f.instanceMeshes[i]->shapeId(), shared.mesh->shapeId());
}

// Eight boxes go in: one is drawn, three lie outside the view and count as culled, and four are
// skipped without being counted, for being inactive, disabled, destroyed or on a masked layer.
TEST_F(NullRendererTest, CullsWhatTheCameraCannotSeeAndSkipsInactiveOrDestroyed) {
    auto m = std::make_shared<Material>();
    box({0, 0, 0}, m);
    box({0, 0, -40}, m);   // behind the camera
    box({500, 0, 0}, m);   // far off to the side
    box({0, 0, 5000}, m);  // beyond the far plane
    auto& hidden = box({1, 0, 0}, m);
    hidden.object().setActive(false);
    auto& off = box({2, 0, 0}, m);
    off.enabled = false;
    auto& gone = box({3, 0, 0}, m);
    engine.destroy(gone.object());
    auto& layered = box({4, 0, 0}, m);
    layered.object().layer = 5;
    // Clears bit 5 and leaves the other bits set, so layer 5 is the one layer masked out for this
    // camera.
    camera->cullingMask = ~(1 << 5);
    engine.frame(1.0f / 60);
    EXPECT_EQ(renderer->stats().instances, 1);
    EXPECT_EQ(renderer->stats().culled, 3);
}

TEST_F(NullRendererTest, BlendedMaterialsDrawAfterOpaqueOnesBackToFront) {
    auto glass = std::make_shared<Material>("glass", Color(1, 1, 1, 0.5f));
    glass->blend = BlendMode::Transparent;
    // The near pane is created first, so creation order would give 10 before 30 and fail. From z =
    // -20 the panes are 30 and 50 away, and the farther one must come first.
    box({0, 0, 10}, glass);
    box({0, 0, 30}, glass);
    box({0, 0, 20}, std::make_shared<Material>());
    engine.frame(1.0f / 60);
    const auto& f = renderer->lastFrame();
    ASSERT_EQ(f.batches.size(), 2u);
    EXPECT_EQ(f.batches[0].blend, BlendMode::Opaque);
    ASSERT_EQ(f.batches[1].count, 2u) << "instances draw in order, so sorted glass still shares a call";
    EXPECT_FLOAT_EQ(f.instances[f.batches[1].first].model[3].z, 30);
    EXPECT_FLOAT_EQ(f.instances[f.batches[1].first + 1].model[3].z, 10);
}

TEST_F(NullRendererTest, KeepsTheEightPointLightsNearestTheCamera) {
    for (int i = 0; i < 12; ++i) {
        Object& o = engine.createObject("Light");
        // Lights stand at z = 0, 10 and so on to 110. Seen from z = -20 the nearest eight are
        // those from 0 to 70, hence the bound of 80 below.
        o.transform().localPosition = {0, 0, static_cast<float>(i) * 10};
        o.addComponent<PointLight>().range = 5;
    }
    engine.frame(1.0f / 60);
    const auto& lights = renderer->lastFrame().pointLights;
    ASSERT_EQ(lights.size(), 8u);
    for (const auto& l : lights) EXPECT_LT(l.position.z, 80);
}

TEST_F(NullRendererTest, TrailsAndParticlesBecomeOneBatchEachAndTheOverlayClears) {
    for (int i = 0; i < 8; ++i) {
        Object& o = engine.createObject("Trail" + std::to_string(i));
        o.addComponent<TrailRenderer>().minVertexDistance = 0.01f;
    }
    Object& dust = engine.createObject("Dust");
    auto& ps = dust.addComponent<ParticleSystem>();
    ps.playOnAwake = false;
    ps.startLifetime = 10;
    ps.emit(500);
    // Each of the ten frames moves the trails 0.1, well past the minimum of 0.01, so each lays one
    // point. The frame after the loop moves nothing and adds none: ten points, nine segments per
    // trail.
    for (int f = 0; f < 10; ++f) {
        for (auto& root : engine.scene().roots())
            if (root->name.rfind("Trail", 0) == 0) root->transform().localPosition.x += 0.1f;
        engine.frame(1.0f / 60);
    }
    renderer->submitOverlay({{0, 0}, {10, 10}});
    renderer->submitOverlay({{0, 0}, {10, 10}});
    // The first two quads are alike and join in one run; this one differs in its last value and
    // opens a second.
    renderer->submitOverlay({{0, 0}, {10, 10}, Color::white(), 3});
    engine.frame(1.0f / 60);
    const RenderStats& s = renderer->stats();
    EXPECT_EQ(s.particles, 500);
    EXPECT_EQ(s.trailSegments, 8 * 9) << "ten points each";
    EXPECT_EQ(s.overlayQuads, 3);
    EXPECT_EQ(s.drawCalls, 2 + 2 + RenderSystem::kFullscreenDraws)
        << "ribbons, billboards, two overlay runs and the fixed passes";
    EXPECT_EQ(renderer->pendingOverlayQuads(), 0u);
    engine.frame(1.0f / 60);
    EXPECT_EQ(renderer->stats().overlayQuads, 0);
}

TEST_F(NullRendererTest, WithoutStatisticsAHeadlessFrameBuildsNothing) {
    NullRenderer plain;
    EXPECT_FALSE(plain.buildsFrames()) << "off unless asked for";
    renderer->enableStatistics(false);
    box({0, 0, 5}, std::make_shared<Material>());
    auto& trail = engine.createObject("Trail").addComponent<TrailRenderer>();
    trail.minVertexDistance = 0.01f;
    for (int f = 0; f < 5; ++f) {
        trail.transform().localPosition.x += 0.1f;
        renderer->submitOverlay({{0, 0}, {10, 10}});
        engine.frame(1.0f / 60);
    }
    EXPECT_EQ(renderer->pendingOverlayQuads(), 0u) << "overlay quads are dropped, not kept";
    EXPECT_EQ(renderer->stats().drawCalls, 0);
    EXPECT_EQ(renderer->stats().instances, 0);
    EXPECT_TRUE(renderer->lastFrame().instances.empty());
    EXPECT_TRUE(renderer->lastFrame().effectVertices.empty());
    EXPECT_TRUE(trail.points().empty()) << "a trail is only ever drawn: no points while nothing is";

    // Switched on mid-run, the next frames are complete again and the trail is laid from there.
    renderer->enableStatistics();
    // Five moved frames give five points; the sixth frame, with the trail at rest, adds none, so
    // there are four segments.
    for (int f = 0; f < 5; ++f) {
        trail.transform().localPosition.x += 0.1f;
        engine.frame(1.0f / 60);
    }
    renderer->submitOverlay({{0, 0}, {10, 10}});
    engine.frame(1.0f / 60);
    EXPECT_EQ(renderer->stats().instances, 1);
    EXPECT_EQ(renderer->stats().trailSegments, 4) << "five points";
    EXPECT_EQ(renderer->stats().drawCalls, 1 + 1 + 1 + RenderSystem::kFullscreenDraws);
}

TEST_F(NullRendererTest, TexturesAreTrackedById) {
    const uint8_t px[4] = {1, 2, 3, 4};
    const TextureId a = renderer->createTexture(1, 1, px);
    EXPECT_NE(a, 0u);
    // A zero-width image gives id 0, and the final count of 0 shows that nothing was registered
    // for it.
    EXPECT_EQ(renderer->createTexture(0, 5, px), 0u);
    EXPECT_TRUE(renderer->updateTexture(a, 1, 1, px));
    EXPECT_FALSE(renderer->updateTexture(a, 2, 1, px)) << "a size change needs a new texture";
    renderer->destroyTexture(a);
    EXPECT_FALSE(renderer->updateTexture(a, 1, 1, px));
    EXPECT_EQ(renderer->textureCount(), 0u);
}

}  // namespace
