/*
 * Drives the play and menu follow cameras through an engine in fixed 1/60 s frames and compares
 * where they settle with offsets worked out by hand. The fixture builds a target, an inactive
 * object with the body and sphereControl, and a camera object; a test then sets size, speed or
 * limits, attaches one camera script and runs frames. Tests with a table call SetUp again for each
 * row, which resets the scene and renews the fixture's pointers, so a reference from one row must
 * not be used in the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/scene/Engine.h"
#include "game/camera/MenuSmoothFollow.h"
#include "game/camera/SmoothFollow2DCamera.h"
#include "game/core/sphereControl.h"

using tovrel::Vec3;

namespace {

constexpr float kFrame = 1.0f / 60.0f;  // seconds

void expectNear(const Vec3& a, const Vec3& b, float tolerance, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// A target to follow and, apart from it, the sphere's state the cameras read: its body's speed
// and its size step. The state object stays inactive so the sphere's own logic never runs.
class FollowCameraTest : public ::testing::Test {
protected:
    // Tests also call this by hand between cases, so it resets the scene first and assigns every
    // object pointer anew. The target sits away from the origin, so a camera that confused its
    // offset with its world position would fail.
    void SetUp() override {
        engine.resetScene("Level3");
        target = &engine.createObject("Target");
        target->transform().setPosition({3, 1, 0});
        state = &engine.createObject("SphereState");
        state->setActive(false);
        body = &state->addComponent<tovrel::Rigidbody>();
        control = &state->addComponent<sphereControl>();
        cameraObject = &engine.createObject("Camera");
        cameraObject->tag = "MainCamera";
    }
    // Works for both camera scripts because they share the member names target and sphere. It
    // links the fixture's current objects, so it has to come after the last SetUp.
    template <class C>
    C& addFollow() {
        C& c = cameraObject->addComponent<C>();
        c.target.reset(target);
        c.sphere.reset(state);
        return c;
    }
    void addMainCamera(bool orthographic) { cameraObject->addComponent<tovrel::Camera>().orthographic = orthographic; }
    void run(float seconds) {
        // Rounded rather than cut off: 20 s should give 1200 frames, and a float quotient slightly
        // below that would otherwise lose one.
        for (int i = 0, n = static_cast<int>(std::lround(seconds / kFrame)); i < n; ++i) engine.frame(kFrame);
    }

    tovrel::Engine engine;
    tovrel::Object* target = nullptr;
    tovrel::Object* state = nullptr;
    tovrel::Object* cameraObject = nullptr;
    tovrel::Rigidbody* body = nullptr;
    sphereControl* control = nullptr;
};

// The rows fit x = -2 - 0.4 * size - 0.2 * vx, y = 3 + 0.05 * vx and z = -5 - size, with
// specialOffset added on top. Size 4 at vx 10 gives x = -2 - 1.6 - 2 = -5.6, y = 3.5, z = -9.
TEST_F(FollowCameraTest, PlayCameraSettlesAtItsWantedOffset) {
    struct Case {
        int size;
        float vx;
        Vec3 special;
        Vec3 settled;
    };
    for (const Case& c : {Case{2, 0, {0, 0, 0}, {-2.8f, 3, -7}}, Case{2, 0, {1, 0.5f, -1}, {-1.8f, 3.5f, -8}},
                          Case{4, 10, {0, 0, 0}, {-5.6f, 3.5f, -9}}, Case{0, -5, {0, 0, 0}, {-1, 2.75f, -5}}}) {
        const std::string what = "size " + std::to_string(c.size) + " vx " + std::to_string(c.vx);
        SetUp();
        control->SLevel(c.size);
        body->setVelocity({c.vx, 7, 0});  // only the speed along the level counts
        auto& camera = addFollow<SmoothFollow2DCamera>();
        camera.specialOffset = c.special;
        // Starts away from the wanted offset, so the result has to come from the smoothing.
        camera.offset = {0, 0, -1};
        run(20);
        expectNear(camera.offset, c.settled, 1e-3f, what);
        expectNear(cameraObject->transform().position(), target->transform().position() + c.settled, 1e-3f, what);
        // A velocity near zero shows the camera has come to rest and is not just passing through
        // the wanted offset.
        EXPECT_LT(glm::length(camera.velocity), 1e-3f) << what;
    }
}

// Here the rows fit x = -2 - 0.4 * size, y = 3 and z = -15 - size. The speeds differ from row to
// row only to show that they change nothing.
TEST_F(FollowCameraTest, MenuCameraSettlesWithoutSpeedTerm) {
    struct Case {
        int size;
        float vx;
        Vec3 settled;
    };
    for (const Case& c : {Case{2, 0, {-2.8f, 3, -17}}, Case{4, 10, {-3.6f, 3, -19}}, Case{0, -3, {-2, 3, -15}}}) {
        const std::string what = "size " + std::to_string(c.size);
        SetUp();
        control->SLevel(c.size);
        body->setVelocity({c.vx, 0, 0});
        auto& camera = addFollow<MenuSmoothFollow>();
        EXPECT_FLOAT_EQ(camera.acceleration, 0.7f);
        run(30);
        expectNear(camera.offset, c.settled, 1e-3f, what);
        expectNear(cameraObject->transform().position(), target->transform().position() + c.settled, 1e-3f, what);
    }
}

// The limits apply to the camera's final height, not the target's: a target at 10 asks for 10 + 3
// = 13 and is held at maxHeight 5 or 8, one at -10 asks for -7 and is held at minHeight, and one
// at 0 gets its full 3.
TEST_F(FollowCameraTest, CameraHeightStaysWithinItsLimits) {
    struct Case {
        bool menu;
        float targetY;
        float minHeight, maxHeight;
        float cameraY;
    };
    for (const Case& c : {Case{false, 10, -1, 5, 5}, Case{false, -10, -1, 5, -1}, Case{false, 10, -1, 8, 8},
                          Case{false, 0, -1, 5, 3}, Case{true, 10, -1, 5, 5}, Case{true, -10, -3, 5, -3}}) {
        const std::string what = std::string(c.menu ? "menu" : "play") + " target y " + std::to_string(c.targetY);
        SetUp();
        target->transform().setPosition({0, c.targetY, 0});
        if (c.menu) {
            auto& camera = addFollow<MenuSmoothFollow>();
            camera.minHeight = c.minHeight;
            camera.maxHeight = c.maxHeight;
        } else {
            auto& camera = addFollow<SmoothFollow2DCamera>();
            camera.minHeight = c.minHeight;
            camera.maxHeight = c.maxHeight;
        }
        run(30);
        EXPECT_NEAR(cameraObject->transform().position().y, c.cameraY, 1e-3f) << what;
    }
}

TEST_F(FollowCameraTest, OrthographicCameraNeverTurns) {
    addMainCamera(true);
    auto& camera = addFollow<SmoothFollow2DCamera>();
    camera.aimOffset = {2, 0, 0};
    // The target moves sideways and up and down while aimOffset is set, so a camera that aimed at
    // all would have turned.
    for (int i = 0; i < 120; ++i) {
        target->transform().setPosition({i * 0.2f, std::sin(i * 0.1f) * 3, 0});
        engine.frame(kFrame);
    }
    EXPECT_FALSE(camera.perspective);
    const tovrel::Quat q = cameraObject->transform().rotation();
    // A unit quaternion with w of 1 or -1 is no rotation; both signs mean the same, hence the
    // absolute value.
    EXPECT_NEAR(std::abs(q.w), 1.0f, 1e-6f);
}

TEST_F(FollowCameraTest, PerspectiveCamerasTurnTowardsTheirAimPoint) {
    {
        addMainCamera(false);
        auto& camera = addFollow<SmoothFollow2DCamera>();
        camera.aimOffset = {2, 0.5f, 0};
        run(20);
        ASSERT_TRUE(camera.perspective);
        const Vec3 aim = target->transform().position() + camera.aimOffset;
        const Vec3 wanted = glm::normalize(aim - cameraObject->transform().position());
        expectNear(cameraObject->transform().forward(), wanted, 1e-3f, "play");
        // World up stays up: no roll.
        EXPECT_NEAR(cameraObject->transform().right().y, 0.0f, 1e-4f);
    }
    {
        SetUp();
        addMainCamera(false);
        body->setVelocity({2, 0, 0});
        addFollow<MenuSmoothFollow>();
        run(40);
        // The menu camera's aim depends on the speed: at vx 2 the aim point lies -5 - 1.2 = -6.2
        // along x and 3 + 0.6 = 3.6 up from the target.
        const Vec3 look = (target->transform().position() - cameraObject->transform().position()) +
                          Vec3(-5 - 0.6f * 2, 3 + 0.3f * 2, 0);
        expectNear(cameraObject->transform().forward(), glm::normalize(look), 1e-3f, "menu");
    }
}

TEST_F(FollowCameraTest, LongFrameReachesTheWantedOffsetAndGoalAtOnce) {
    auto& camera = addFollow<SmoothFollow2DCamera>();
    engine.frame(kFrame);  // the set-up frame
    camera.offset = {0, 0, 0};
    cameraObject->transform().setPosition({-50, 0, 0});
    // One step far longer than a normal frame: the smoothing has to land on the goal, neither
    // short of it nor beyond. Offset and position were both overwritten after set-up so that each
    // has a distance to cover.
    engine.frame(1.3f);
    expectNear(camera.offset, {-2.8f, 3, -7}, 1e-5f, "offset");
    // The lag never carries the camera past its goal.
    expectNear(cameraObject->transform().position(), target->transform().position() + Vec3(-2.8f, 3, -7), 1e-4f,
               "position");
}

TEST_F(FollowCameraTest, WithoutTargetOrSphereNothingBreaks) {
    auto& play = addFollow<SmoothFollow2DCamera>();
    play.sphere.reset();
    run(20);
    // No sphere: at rest, at the starting size.
    expectNear(play.offset, {-2.8f, 3, -7}, 1e-3f, "no sphere");
    play.target.reset();
    const Vec3 before = cameraObject->transform().position();
    run(1);
    // Compared exactly, since without a target the camera must not move at all.
    EXPECT_EQ(cameraObject->transform().position(), before);
}

}  // namespace
