#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/physics/Physics.h"
#include "engine/scene/Engine.h"
#include "engine/services/Log.h"

using namespace tovrel;

namespace {

std::vector<std::string>* gContacts = nullptr;

class ContactLog : public Component {
    TOVREL_COMPONENT(ContactLog)
public:
    void onContact(const Contact& c) override {
        if (gContacts && c.other)
            gContacts->push_back(std::to_string(engine().frameCount()) + " " + object().name + "-" + c.other->name);
    }
};

// A kinematic lift moved by position every step, as the generators move their pieces; it keeps
// its resting place in world coordinates, so it takes the shift itself.
class Lift : public Component {
    TOVREL_COMPONENT(Lift)
public:
    Vec3 rest{0};
    float t = 0;
    void onPhysicsStep() override {
        t += engine().time().deltaTime();
        transform().setPosition(rest + Vec3(0, 0.2f * std::sin(t * 3.0f), 0));
    }
    void onWorldShift(const Vec3& offset) override { rest += offset; }
};

struct Sample {
    Vec3 ball, lift;
    Vec3 velocity;
};

struct Played {
    std::vector<Sample> frames;
    std::vector<std::string> contacts;
};

// A ball rolls over a seam of tiles onto a bobbing lift, near x = 1000 where a shift by 1024
// brings it back to the origin. Frames of 1/60 s against steps of 0.02 s, so the shown poses lie
// between steps.
Played play(int shiftAtFrame, const Vec3& offset, int frames, const Vec3& base = Vec3(0)) {
    log::setStderr(false);
    Played run;
    gContacts = &run.contacts;
    {
        Engine engine;
        engine.addSystem(std::make_unique<PhysicsWorld>());
        engine.resetScene("world-shift");
        for (int i = 0; i < 3; ++i) {
            Object& tile = engine.createObject("tile" + std::to_string(i));
            tile.transform().localPosition = base + Vec3(1000.0f + 4.0f * float(i), 0, 0);
            tile.addComponent<BoxCollider>().size = {4, 1, 4};
        }
        Object& lift = engine.createObject("lift");
        lift.transform().localPosition = base + Vec3(1012, -0.2f, 0);
        lift.addComponent<BoxCollider>().size = {4, 1, 4};
        lift.addComponent<Rigidbody>().isKinematic = true;
        lift.addComponent<Lift>().rest = base + Vec3(1012, -0.2f, 0);
        Object& ball = engine.createObject("ball");
        ball.transform().localPosition = base + Vec3(999, 1.2f, 0);
        ball.addComponent<SphereCollider>().radius = 0.5f;
        auto& body = ball.addComponent<Rigidbody>();
        body.setVelocity({6, 0, 0});
        ball.addComponent<ContactLog>();
        Vec3 total(0);
        for (int f = 0; f < frames; ++f) {
            if (f == shiftAtFrame) {
                engine.shiftWorld(offset);
                total += offset;
            }
            engine.frame(1.0f / 60.0f);
            run.frames.push_back(
                {ball.transform().position() - total, lift.transform().position() - total, body.velocity()});
        }
        EXPECT_EQ(engine.worldShiftTotal(), total);
    }
    gContacts = nullptr;
    return run;
}

}  // namespace

TEST(WorldShiftTest, MotionContactsAndShownPosesAreThoseOfARunWithoutTheShift) {
    const int frames = 300;
    struct Case {
        Vec3 base, offset;
        float tolerance;  // metres; far up, the run without the shift is the coarse one
    };
    // A power of two, any whole number, and a track far up that comes back in height too.
    const Case cases[] = {
        {Vec3(0), {-1024, 0, 0}, 1e-3f}, {Vec3(0), {-1000, 0, 0}, 1e-3f}, {{0, 1024, 0}, {-1024, -1024, 0}, 1e-2f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset.x + c.offset.y);
        const Played plain = play(-1, Vec3(0), frames, c.base);
        const Played shifted = play(90, c.offset, frames, c.base);
        ASSERT_EQ(shifted.frames.size(), plain.frames.size());
        // The ball reaches the lift after the shift, so its contact with it happens in both runs.
        EXPECT_EQ(shifted.contacts, plain.contacts);
        float worst = 0;
        for (int f = 0; f < frames; ++f) {
            worst = std::max(worst, glm::length(shifted.frames[f].ball - plain.frames[f].ball));
            EXPECT_NEAR(glm::length(shifted.frames[f].lift - plain.frames[f].lift), 0.0f, 1e-3f) << "frame " << f;
            EXPECT_NEAR(glm::length(shifted.frames[f].velocity - plain.frames[f].velocity), 0.0f, 1e-2f)
                << "frame " << f;
        }
        EXPECT_LT(worst, c.tolerance);
        // The shown ball moves on smoothly across the shift: no step larger than its travel.
        for (int f = 89; f < 92; ++f)
            EXPECT_LT(glm::length(shifted.frames[f + 1].ball - shifted.frames[f].ball), 0.2f) << "frame " << f;
    }
    // The ball did roll onto the lift: the comparison covers a kinematic push, not only a roll.
    const Played plain = play(-1, Vec3(0), frames);
    bool onLift = false;
    for (const std::string& c : plain.contacts) onLift = onLift || c.ends_with("ball-lift");
    EXPECT_TRUE(onLift);
}

TEST(WorldShiftTest, OutsideAFrameItHappensAtOnceAndNewScenesStartUnshifted) {
    log::setStderr(false);
    Engine engine;
    engine.resetScene("a");
    Object& parent = engine.createObject("parent");
    parent.transform().localPosition = {5, 1, 0};
    Object& child = engine.createObject("child", &parent);
    child.transform().localPosition = {1, 0, 0};
    engine.shiftWorld({-4, 0, 2});
    EXPECT_EQ(parent.transform().position(), Vec3(1, 1, 2));
    EXPECT_EQ(child.transform().localPosition, Vec3(1, 0, 0));
    EXPECT_EQ(child.transform().position(), Vec3(2, 1, 2));
    EXPECT_EQ(engine.worldShiftTotal(), Vec3(-4, 0, 2));
    engine.resetScene("b");
    EXPECT_EQ(engine.worldShiftTotal(), Vec3(0));
}
