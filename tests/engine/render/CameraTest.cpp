/*
 * Tests how a camera turns world points into screen pixels and back into rays, and which camera
 * counts as the main one. The fixture runs an engine with a null renderer and a fixed 1280 by 720
 * viewport, so expected pixels can be worked out by hand and no window is needed. Each test makes
 * its cameras through one helper and then checks projection, its inverse or the choice of main
 * camera against that viewport.
 */
#include <gtest/gtest.h>

#include "engine/render/Camera.h"
#include "engine/render/NullRenderer.h"
#include "engine/scene/Engine.h"

using namespace tovrel;

namespace {

class CameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& r = engine.addSystem(std::make_unique<NullRenderer>());
        engine.aliasSystem<RenderSystem>(r);
        r.setViewportSize(1280, 720);
        engine.resetScene("Cameras");
    }
    Camera& make(const char* name, const Vec3& pos, const char* tag = "Untagged") {
        Object& o = engine.createObject(name);
        o.tag = tag;
        o.transform().localPosition = pos;
        return o.addComponent<Camera>();
    }
    Engine engine;
};

TEST_F(CameraTest, LeftHandedViewPutsPlusXToTheRight) {
    auto& cam = make("Cam", {0, 0, -10});
    // The camera keeps its default rotation and looks along +z, so the origin lands in the middle
    // of the viewport, at 1280 / 2 = 640 and 720 / 2 = 360, with a depth of 0 - (-10) = 10.
    const Vec3 centre = cam.worldToScreenPoint({0, 0, 0});
    EXPECT_NEAR(centre.x, 640, 1e-2f);
    EXPECT_NEAR(centre.y, 360, 1e-2f);
    EXPECT_NEAR(centre.z, 10, 1e-4f) << "z is the distance in front of the camera";
    EXPECT_GT(cam.worldToScreenPoint({1, 0, 0}).x, 640) << "+x is to the right";
    EXPECT_GT(cam.worldToScreenPoint({0, 1, 0}).y, 360) << "+y is up (origin bottom left)";
    const Ray r = cam.screenPointToRay({640, 360});
    EXPECT_NEAR(glm::length(r.direction - Vec3(0, 0, 1)), 0, 1e-4f);
}

TEST_F(CameraTest, ScreenPointsAndRaysRoundTrip) {
    for (bool ortho : {false, true}) {
        auto& cam = make(ortho ? "Ortho" : "Persp", {-2.8f, 3, -7});
        cam.orthographic = ortho;
        cam.transform().lookAt({0, 0.5f, 0});
        const Vec3 points[] = {{0, 0, 0}, {3, 1, 2}, {-4, -1, 5}, {1.5f, 2.5f, -1}};
        for (const Vec3& p : points) {
            const Vec3 s = cam.worldToScreenPoint(p);
            const Ray ray = cam.screenPointToRay(Vec2(s));
            const Vec3 toP = p - ray.origin;
            // This is the distance along the ray only if the direction has unit length. The
            // remainder toP - direction * along is then the point's offset from the ray, which
            // must vanish.
            const float along = glm::dot(toP, ray.direction);
            EXPECT_GT(along, 0) << "the point lies ahead on the ray";
            EXPECT_NEAR(glm::length(toP - ray.direction * along), 0, 1e-3f) << (ortho ? "ortho" : "perspective");
            EXPECT_NEAR(glm::length(cam.screenToWorldPoint(s) - p), 0, 1e-3f);
        }
        // The engine outlives the loop pass, so the perspective camera is switched off before the
        // orthographic one is made.
        cam.object().setActive(false);
    }
}

TEST_F(CameraTest, OrthographicSizeIsHalfTheViewHeight) {
    auto& cam = make("Cam", {0, 0, -10});
    cam.orthographic = true;
    cam.orthographicSize = 5;
    EXPECT_NEAR(cam.worldToScreenPoint({0, 5, 0}).y, 720, 1e-2f);
    // The half width is the half height times the aspect ratio, 5 * 1280 / 720 = 8.89 units, and a
    // point that far right falls on the right edge.
    EXPECT_NEAR(cam.worldToScreenPoint({5 * 1280.0f / 720.0f, 0, 0}).x, 1280, 1e-2f);
    const Ray a = cam.screenPointToRay({0, 0});
    const Ray b = cam.screenPointToRay({1280, 720});
    EXPECT_NEAR(glm::dot(a.direction, b.direction), 1, 1e-5f) << "parallel rays";
}

TEST_F(CameraTest, MainIsTheTaggedActiveCameraElseTheFirstActive) {
    EXPECT_EQ(Camera::main(), nullptr);
    auto& first = make("First", {0, 0, 0});
    auto& second = make("Second", {0, 0, 0});
    EXPECT_EQ(Camera::main(), &first);
    auto& tagged = make("Tagged", {0, 0, 0}, "MainCamera");
    EXPECT_EQ(Camera::main(), &tagged);
    tagged.object().setActive(false);
    EXPECT_EQ(Camera::main(), &first);
    // The tagged camera dropped out because its object was inactive; this one drops out through
    // the component's own flag while its object stays active.
    first.enabled = false;
    EXPECT_EQ(Camera::main(), &second);
    engine.destroy(second.object());
    // The check waits for a frame after the destroy, so the test does not demand that the object
    // goes at once.
    engine.frame(0.016f);
    EXPECT_EQ(Camera::main(), nullptr);
}

}  // namespace
