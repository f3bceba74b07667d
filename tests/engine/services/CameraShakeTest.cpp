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
    EXPECT_EQ(CameraShake::instance(engine), shake);
    shake->shakeOnce(2.0f, 4.0f, 0.1f, 0.2f);
    float biggest = 0;
    for (int i = 0; i < 30; ++i) {
        engine.frame(0.02f);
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

// Two engines in one process (a test beside a tool, the level checker's sessions): each finds its
// own camera's shake, and a shake asked for in one never moves the other's camera.
TEST(CameraShakePerEngine, AShakeInOneEngineNeverLandsOnAnothersCamera) {
    auto makeCamera = [](Engine& e) {
        e.resetScene("Test");
        Object& cam = e.createObject("Camera");
        cam.transform().localPosition = {0, 2, -10};
        return &cam.addComponent<CameraShake>();
    };
    Engine a;
    CameraShake* shakeA = makeCamera(a);
    auto b = std::make_unique<Engine>();
    CameraShake* shakeB = makeCamera(*b);
    EXPECT_EQ(CameraShake::instance(a), shakeA);
    EXPECT_EQ(CameraShake::instance(*b), shakeB);

    CameraShake::instance(a)->shakeOnce(3.0f, 4.0f, 0.05f, 0.5f);
    float movedA = 0;
    for (int i = 0; i < 10; ++i) {
        a.frame(0.02f);
        b->frame(0.02f);
        movedA = std::max(movedA, glm::length(shakeA->currentPositionOffset()));
        EXPECT_EQ(shakeB->activeShakes(), 0);
        EXPECT_EQ(shakeB->object().transform().localPosition, Vec3(0, 2, -10)) << i;
    }
    EXPECT_GT(movedA, 0.01f);

    // One engine going away leaves the other's list whole.
    b.reset();
    EXPECT_EQ(CameraShake::instance(a), shakeA);
    Engine c;
    EXPECT_EQ(CameraShake::instance(c), nullptr);
}
