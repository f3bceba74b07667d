/*
 * Runs the game's camera components in a headless engine and checks where they put the camera and
 * which way it faces. The tests share one pattern: add a component to the object tagged
 * MainCamera, script keys, the mouse or a target, step whole frames with run(), then read the
 * transform. The last test builds its own scenes instead, and has an engine system fit the fly
 * camera to them. Input set between two run() calls is first seen by the next frame, so
 * single-frame runs separate one effect from another.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/backends/Backends.h"
#include "engine/input/ScriptedInput.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/scene/Engine.h"
#include "game/camera/FlyCamera.h"
#include "game/camera/FlyCamera2D.h"
#include "game/camera/FlyCameraView.h"
#include "game/camera/MTPCamera.h"
#include "game/camera/SmoothFollow2DCamera.h"
#include "game/camera/SmoothFollowCamera.h"

using tovrel::Vec3;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

void expectNear(const Vec3& a, const Vec3& b, float tolerance, const std::string& what = "") {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

class CameraControllerTest : public ::testing::Test {
protected:
    // Also called from inside a test to start over: it replaces the engine, so references to
    // objects or components from before the call must not be used after it.
    void SetUp() override {
        engine = std::make_unique<tovrel::Engine>();
        const tovrel::HeadlessSystems systems = tovrel::installHeadlessBackends(*engine);
        input = &systems.input;
        physics = systems.physics;
        engine->resetScene("Cameras");
        cameraObject = &engine->createObject("Camera");
        cameraObject->tag = "MainCamera";
        cameraObject->addComponent<tovrel::Camera>();
    }
    void run(float seconds) {
        // Rounded, because a quotient a hair below a whole number would lose a frame if cut off:
        // 0.05 s is 3 frames, and kFrame itself is exactly 1.
        for (int i = 0, n = static_cast<int>(std::lround(seconds / kFrame)); i < n; ++i) engine->frame(kFrame);
    }
    float heading() const { return cameraObject->transform().eulerAngles().y; }

    std::unique_ptr<tovrel::Engine> engine;
    tovrel::ScriptedInput* input = nullptr;
    tovrel::PhysicsWorld* physics = nullptr;
    tovrel::Object* cameraObject = nullptr;
};

TEST_F(CameraControllerTest, ChaseCameraSettlesBehindAndFollowsAHeadingChange) {
    tovrel::Object& target = engine->createObject("Target");
    target.transform().setPosition({3, 1, 0});
    auto& chase = cameraObject->addComponent<SmoothFollowCamera>();
    chase.target.reset(&target);
    // The camera stands 2 above the target and 5 behind its heading. Facing +z from (3, 1, 0) that
    // is (3, 3, -5); facing +x it is (-2, 3, 0).
    chase.offset = {0, 2, 5};
    chase.distanceSnapTime = 0.2f;
    run(10);
    expectNear(cameraObject->transform().position(), {3, 3, -5}, 1e-3f, "at rest");
    expectNear(cameraObject->transform().forward(), glm::normalize(Vec3(0, -2, 5)), 1e-3f, "looks at the target");

    target.transform().setEulerAngles({0, 90, 0});
    run(kFrame);
    EXPECT_LT(heading(), 10) << "the heading eases, it does not jump";
    // The frame already run is taken off, so the heading is read 0.3 s, or 18 frames, after the
    // turn.
    run(0.3f - kFrame);
    EXPECT_GT(heading(), 40);
    EXPECT_LT(heading(), 75);
    run(3);
    EXPECT_NEAR(heading(), 90, 0.5f);
    expectNear(cameraObject->transform().position(), {3 - 5, 3, 0}, 0.05f, "behind the new heading");
}

TEST_F(CameraControllerTest, ChaseCameraFallsBackWithTheTargetsSpeed) {
    tovrel::Object& target = engine->createObject("Target");
    auto& body = target.addComponent<tovrel::Rigidbody>();
    body.useGravity = false;
    auto& chase = cameraObject->addComponent<SmoothFollowCamera>();
    chase.target.reset(&target);
    chase.targetRigidbody.reset(&body);
    chase.offset = {0, 0, 4};
    chase.distanceSnapTime = 0.1f;
    chase.distanceMultiplier = 0.5f;
    run(kFrame);
    // The target moves straight up while it faces +z, so this passes only if the size of the
    // velocity counts and not its forward part: 4 + 6 * 0.5 = 7.
    body.setVelocity({0, 6, 0});
    run(3);
    EXPECT_NEAR(chase.usedDistance, 4 + 3, 0.01f);
}

TEST_F(CameraControllerTest, OrbitCameraJumpsToTheObjectUnderItsRayAndClampsItsTurn) {
    tovrel::Camera& view = *cameraObject->getComponent<tovrel::Camera>();
    auto& orbit = cameraObject->addComponent<MTPCamera>();
    orbit.offset = {0, 0, -2};
    // One box where the ray through the pixel (0.5, 0.5) goes, one in the middle of the screen.
    auto place = [&](const std::string& name, tovrel::Vec2 pixel) {
        tovrel::Object& box = engine->createObject(name);
        // The box is centred on the ray, 20 units from the camera. This holds for the camera's
        // pose at the time of the call, here the origin with no turn.
        box.transform().setPosition(view.screenPointToRay(pixel).getPoint(20));
        box.addComponent<tovrel::BoxCollider>();
        return box.transform().position();
    };
    const Vec3 corner = place("Corner", {0.5f, 0.5f});
    const Vec3 middle = place("Middle", {640, 360});
    run(0.05f);  // set-up and a physics step; nothing held yet
    expectNear(cameraObject->transform().position(), {0, 0, 0}, 1e-6f);

    // useMousePosition is still off, so the ray goes through the fixed pixel and meets the corner
    // box, wherever the mouse is.
    input->keyDown("left ctrl");  // "Fire1"
    run(kFrame);
    expectNear(cameraObject->transform().position(), corner + orbit.offset, 1e-3f, "ray through (0.5, 0.5)");
    input->keyUp("left ctrl");

    // The mouse's move to the middle turns the camera; face the boxes again before the next click.
    input->setMouse({640, 360});
    run(kFrame);
    orbit.cameraRotation = {0, 0};
    run(kFrame);
    // The first click left the camera beside the corner box. The boxes were placed on rays from
    // the origin, so it has to be back there for the ray through the mouse to meet the middle one.
    cameraObject->transform().setPosition({0, 0, 0});
    orbit.useMousePosition = true;
    input->keyDown("left ctrl");
    run(kFrame);
    expectNear(cameraObject->transform().position(), middle + orbit.offset, 1e-3f, "ray through the mouse");
    input->keyUp("left ctrl");

    orbit.limitXRotation = orbit.limitYRotation = true;
    orbit.rotationLimitsX = {-30, 30};
    orbit.rotationLimitsY = {-10, 20};
    input->setMouse({640 + 600, 360 + 600});  // right and up: heading grows, pitch shrinks
    run(kFrame);
    // The 600 pixel move overshoots both limits, so the values land exactly on them. The pitch of
    // -10 reads back as 350 below, since Euler angles wrap into 0 to 360.
    EXPECT_FLOAT_EQ(orbit.cameraRotation.x, 30);
    EXPECT_FLOAT_EQ(orbit.cameraRotation.y, -10);
    expectNear(cameraObject->transform().eulerAngles(), {350, 30, 0}, 1e-3f, "pitch, heading, no roll");
}

TEST_F(CameraControllerTest, SideFlyCameraSpeedsAndLimitsExcludeTheOffset) {
    struct Case {
        const char* modifier;
        float distance;  // after one second of "d"
    };
    for (const Case& c : {Case{"", 10}, Case{"left shift", 30}, Case{"left ctrl", 2.5f}}) {
        // A fresh engine for each case drops the keys held and the distance flown in the one
        // before.
        SetUp();
        auto& fly = cameraObject->addComponent<FlyCamera2D>();
        // Wide enough that the fastest case, 30 units in a second, never meets a limit.
        fly.moveLimitsX = {-100, 100};
        fly.moveLimitsY = {-100, 100};
        run(kFrame);
        if (*c.modifier) input->keyDown(c.modifier);
        input->keyDown("d");
        run(1);
        EXPECT_NEAR(cameraObject->transform().position().x, c.distance, 1e-3f) << c.modifier;
        EXPECT_NEAR(cameraObject->transform().position().z, 0, 1e-6f);
    }
    SetUp();
    cameraObject->transform().setPosition({1, 2, -10});
    auto& fly = cameraObject->addComponent<FlyCamera2D>();
    // Two seconds of "d" would cover 20 units, so x stops at its limit of 5 and the offset is
    // added after that: 5 + 100 = 105. Were the offset counted in the limit, the camera could not
    // pass 5. The starting y of 2 is above its limit and comes down to 1.
    fly.offset = {100, 0, 0};
    fly.moveLimitsX = {0, 5};
    fly.moveLimitsY = {-1, 1};
    input->keyDown("d");
    input->keyDown("w");
    run(2);
    EXPECT_FLOAT_EQ(fly.position.x, 5);
    EXPECT_FLOAT_EQ(fly.position.y, 1);
    expectNear(cameraObject->transform().position(), {105, 1, -10}, 1e-4f, "pressed against the limits");
}

TEST_F(CameraControllerTest, FreeFlyCameraMovesAlongItsOwnAxesAndClimbsOnlyOnRelease) {
    auto& fly = cameraObject->addComponent<FlyCamera>();
    run(kFrame);
    input->keyDown("w");
    run(1);
    EXPECT_NEAR(cameraObject->transform().position().z, 10, 1e-3f);
    input->keyDown("left shift");
    run(1);
    // 10 units from the first second and 30 from the one with shift held.
    EXPECT_NEAR(cameraObject->transform().position().z, 40, 1e-3f);
    input->keyUp("left shift");
    input->keyUp("w");

    // Turned to face +x, "Vertical" moves along +x.
    fly.cameraRotation = {90, 0};
    input->keyDown("w");
    // Half a second at 10 units a second gives 5; the tolerance of 0.2 leaves room for one frame's
    // travel, about 0.17.
    run(0.5f);
    input->keyUp("w");
    run(kFrame);
    EXPECT_NEAR(cameraObject->transform().position().x, 5, 0.2f);

    const float y = cameraObject->transform().position().y;
    input->keyDown("z");
    run(0.5f);
    EXPECT_FLOAT_EQ(cameraObject->transform().position().y, y) << "held: no climb";
    input->keyUp("z");
    run(kFrame);
    // The release frame moves the camera by 4 units a second for one frame, about 0.067 down; the
    // half second after it must add nothing.
    EXPECT_NEAR(cameraObject->transform().position().y, y - 4 * kFrame, 1e-4f) << "one frame's worth on release";
    run(0.5f);
    EXPECT_NEAR(cameraObject->transform().position().y, y - 4 * kFrame, 1e-4f);
}

TEST_F(CameraControllerTest, FreeFlyCameraPitchesAboutItsTurnedLeftAxis) {
    auto& fly = cameraObject->addComponent<FlyCamera>();
    fly.limitYRotation = true;
    fly.rotationLimitsY = {-45, 45};
    run(kFrame);
    // The sideways move gets a frame of its own, so the next one changes the pitch alone.
    input->setMouse({640 + 300, 0});
    run(kFrame);
    input->setMouse({640 + 300, 10000});  // far up: pitch held at its limit
    run(kFrame);
    EXPECT_FLOAT_EQ(fly.cameraRotation.y, 45);
    // The mouse rests from here on, so these angles are applied as set. With the heading at 90 the
    // pitch has to turn about the camera's own side axis: about the world's x axis it would leave
    // a forward of +x where it is.
    fly.cameraRotation = {90, 45};
    run(kFrame);
    // Facing +x and looking up by 45 degrees.
    expectNear(cameraObject->transform().forward(), glm::normalize(Vec3(1, 1, 0)), 1e-4f);
}

TEST_F(CameraControllerTest, LevelBuildersViewTakesOverTheMainCameraInEveryScene) {
    engine->addSystem(std::make_unique<FlyCameraView>());
    for (const char* name : {"First", "Second"}) {
        engine->scenes().add(name, [](tovrel::Engine& e, tovrel::Scene&) {
            tovrel::Object& camera = e.createObject("Camera");
            camera.tag = "MainCamera";
            camera.addComponent<tovrel::Camera>();
            camera.addComponent<SmoothFollow2DCamera>();
            camera.transform().setPosition({0, 2, -8});
            camera.transform().setEulerAngles({20, 10, 0});
        });
    }
    // "First" comes round again to show that a reloaded scene, with a newly made camera, is taken
    // over too.
    for (const char* name : {"First", "Second", "First"}) {
        ASSERT_TRUE(engine->loadSceneNow(name));
        run(kFrame);
        tovrel::Camera* view = tovrel::Camera::main(*engine);
        ASSERT_NE(view, nullptr);
        tovrel::Object& camera = view->object();
        // The scene's own follow camera is switched off but stays on the object.
        EXPECT_FALSE(camera.getComponent<SmoothFollow2DCamera>()->enabled) << name;
        auto* fly = camera.getComponent<FlyCamera>();
        ASSERT_NE(fly, nullptr) << name;
        // It starts from the scene's own view.
        EXPECT_NEAR(fly->cameraRotation.x, 10, 1e-3f);
        // cameraRotation holds the heading in x and the pitch in y with its sign turned, so up is
        // positive here: Euler angles (20, 10, 0) become (10, -20).
        EXPECT_NEAR(fly->cameraRotation.y, -20, 1e-3f);
        expectNear(camera.transform().eulerAngles(), {20, 10, 0}, 1e-3f, name);
        input->keyDown("w");
        run(0.5f);
        // The input belongs to the engine and outlasts the scene, so a key left down would carry
        // over into the next one.
        input->keyUp("w");
        // Half a second at 10 units a second is 5, so 4 leaves a margin.
        EXPECT_GT(glm::length(camera.transform().position() - Vec3(0, 2, -8)), 4) << name << ": it flies";
    }
}

}  // namespace
