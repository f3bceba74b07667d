/*
 * Checks how local poses combine into world poses and how world edits are turned back into local
 * values. Tests that need objects build their own engine and reset its scene before creating any.
 * Results that went through rotations are compared within a tolerance, while parent links and
 * look-ups must match exactly.
 */
#include <gtest/gtest.h>

#include "engine/scene/Engine.h"

using namespace tovrel;

namespace {
void expectNear(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

TEST(TransformTest, WorldValuesFollowParents) {
    Engine e;
    e.resetScene("T");
    Object& parent = e.createObject("p");
    Object& child = e.createObject("c", &parent);
    parent.transform().localPosition = {10, 0, 0};
    parent.transform().localScale = {2, 2, 2};
    parent.transform().setEulerAngles({0, 90, 0});
    child.transform().localPosition = {0, 0, 1};
    // Left-handed: +90 about y turns +z onto +x.
    expectNear(child.transform().position(), {12, 0, 0});
    expectNear(child.transform().lossyScale(), {2, 2, 2});
    // The way back: less the parent's position this is (0,4,0), which the turn about y leaves
    // alone, and halving for the scale gives (0,2,0).
    child.transform().setPosition({10, 4, 0});
    expectNear(child.transform().localPosition, {0, 2, 0});
    EXPECT_EQ(parent.find("c"), &child);
    EXPECT_EQ(parent.child(0), &child);
    EXPECT_EQ(e.findPath("p/c"), &child);
}

TEST(TransformTest, MovesAlongOwnAxesAndTurnsAboutALine) {
    Engine e;
    e.resetScene("T");
    Object& o = e.createObject("o");
    o.transform().setEulerAngles({0, 90, 0});
    o.transform().translate({0, 0, 1});  // forward is now +x
    expectNear(o.transform().position(), {1, 0, 0});
    o.transform().translate({0, 0, 1}, Space::World);
    expectNear(o.transform().position(), {1, 0, 1});

    Object& r = e.createObject("r");
    r.transform().localPosition = {2, 0, 0};
    // The line stands at x = 1, so half a turn carries r from x = 2 to x = 0. The object's own
    // rotation turns along with it.
    r.transform().rotateAround({1, 0, 0}, kUp, 180);
    expectNear(r.transform().position(), {0, 0, 0});
    expectNear(r.transform().eulerAngles(), {0, 180, 0}, 1e-3f);
}

TEST(TransformTest, EulerAnglesRoundTripInZeroTo360) {
    for (Vec3 deg : {Vec3(10, 20, 30), Vec3(350, 5, 270), Vec3(0, 0, 0), Vec3(45, 300, 10)}) {
        Vec3 back = eulerFromQuat(quatFromEuler(deg));
        Quat a = quatFromEuler(deg), b = quatFromEuler(back);
        // q and -q are the same rotation, so a dot product of -1 is a match as well.
        EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-5f);
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(back[i], 0.0f);
            EXPECT_LT(back[i], 360.0f);
        }
        expectNear(back, deg, 1e-2f);
    }
}

TEST(TransformTest, ReparentingKeepsWorldPose) {
    Engine e;
    e.resetScene("T");
    Object& a = e.createObject("a");
    Object& b = e.createObject("b");
    b.transform().localPosition = {5, 0, 0};
    a.transform().localPosition = {1, 1, 1};
    a.setParent(&b);
    expectNear(a.transform().position(), {1, 1, 1});
    EXPECT_EQ(e.scene().roots().size(), 1u);
    a.setParent(nullptr);
    EXPECT_EQ(e.scene().roots().size(), 2u);
    // b now hangs under a, so the next call would close a loop.
    b.setParent(&a);
    a.setParent(&b);  // would be a cycle: refused
    EXPECT_EQ(a.parent(), nullptr);
}
