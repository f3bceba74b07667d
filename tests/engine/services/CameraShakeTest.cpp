/*
 * Runs a camera controller and a shake on the same transform, frame by frame. The controller reads
 * the pose, records it and moves on from there, so an offset still applied at that moment would be
 * built into the path for good. Exact comparisons of the recorded poses show that the shake is
 * taken off again before each read.
 */
#include <gtest/gtest.h>

#include "engine/scene/Engine.h"
#include "engine/services/CameraShake.h"

using namespace tovrel;

namespace {
// A camera controller that moves relative to where it finds the camera, as follow cameras do.
class Creeper : public Component {
    TOVREL_COMPONENT(Creeper)
public:
    std::vector<Vec3> seen;
    void onAfterFrame() override {
        seen.push_back(transform().localPosition);
        transform().localPosition.x += 1;
    }
};

struct ShakeFixture : ::testing::Test {
    Engine engine;
    Object* cam = nullptr;
    CameraShake* shake = nullptr;
    Creeper* creeper = nullptr;
    void SetUp() override {
        engine.resetScene("Test");
        cam = &engine.createObject("Camera");
        cam->transform().localPosition = {0, 2, -10};
        creeper = &cam->addComponent<Creeper>();
        shake = &cam->addComponent<CameraShake>();
    }
};

TEST_F(ShakeFixture, ShakeMovesTheCameraThenDiesAwayToNothing) {
    engine.frame(0.02f);
    EXPECT_EQ(CameraShake::instance(), shake);
    // The two fades last 0.1 + 0.2 = 0.3 s, and the 30 frames below cover 0.6 s, so the shake ends
    // well inside the loop.
    shake->shakeOnce(2.0f, 4.0f, 0.1f, 0.2f);
    float biggest = 0;
    for (int i = 0; i < 30; ++i) {
        engine.frame(0.02f);
        // Keeps the peak, because the offset is back to zero by the end of the loop.
        biggest = std::max(biggest, glm::length(shake->currentPositionOffset()));
    }
    EXPECT_GT(biggest, 0.01f);
    EXPECT_EQ(shake->activeShakes(), 0);
    EXPECT_EQ(shake->currentPositionOffset(), Vec3(0));
    engine.frame(0.02f);
    // The controller always found its own pose: 32 frames of +1, no offset left behind.
    ASSERT_EQ(creeper->seen.size(), 32u);
    for (size_t i = 0; i < creeper->seen.size(); ++i) {
        EXPECT_EQ(creeper->seen[i], Vec3(static_cast<float>(i), 2, -10)) << i;
    }
    // One step past the last recorded x of 31, as the controller records before it moves.
    EXPECT_EQ(cam->transform().localPosition, Vec3(32, 2, -10));
    EXPECT_EQ(cam->transform().localRotation, Quat(1, 0, 0, 0));
}

TEST_F(ShakeFixture, FadeTimesBoundTheShakeAndBadArgumentsAreIgnored) {
    shake->shakeOnce(1.0f, 1.0f, 0.0f, 0.1f);
    shake->shakeOnce(NAN, 1.0f, 0.1f, 0.1f);
    shake->shakeOnce(-1.0f, 1.0f, 0.1f, 0.1f);
    EXPECT_EQ(shake->activeShakes(), 1);
    // Six frames make 0.12 s, just past the 0.1 s fade of the one shake accepted.
    for (int i = 0; i < 6; ++i) engine.frame(0.02f);
    EXPECT_EQ(shake->activeShakes(), 0);
}

}  // namespace
