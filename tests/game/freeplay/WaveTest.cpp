// The Wave level: ObjectsSine's wave over a group of pieces, and the Wave loss test.
#include "game/freeplay/Wave.h"

#include <gtest/gtest.h>

#include <cmath>

#include "FreePlayScene.h"
#include "game/freeplay/ObjectsSine.h"

using tovrel::Vec3;

namespace {

constexpr float kTwoPi = 6.28318530717958647692f;

struct WaveScene {
    // Pieces along x at these positions.
    explicit WaveScene(std::vector<Vec3> pieces) : s(freeplay_test::options("Wave")) {
        // The callback takes its own copy of pieces but points back to this WaveScene through
        // this, so the scene must stay where it was built. sine and wave are null until the
        // callback has run, which is why the tests call s.load() before they touch either.
        s.extra = [this, pieces](tovrel::Engine& e) {
            tovrel::Object& floor = e.createObject("WaveFloor");
            sine = &floor.addComponent<ObjectsSine>();
            // Pieces become children in the order given, and piece(i) relies on that to find them
            // by index.
            for (size_t i = 0; i < pieces.size(); ++i)
                e.createObject("Piece" + std::to_string(i), &floor).transform().localPosition = pieces[i];
            tovrel::Object& o = e.createObject("FreePlay");
            wave = &o.addComponent<Wave>();
            wave->sphere = s.sphereObject;
            wave->waveControl = &floor;
        };
    }
    // World position, so it includes both the wave and any world shift.
    Vec3 piece(size_t i) const { return sine->object().child(i)->transform().position(); }
    void step() { s.frame(s.engine->time().physicsStep); }

    sphere_test::SphereScene s;
    ObjectsSine* sine = nullptr;
    Wave* wave = nullptr;
};

}  // namespace

TEST(ObjectsSineTest, TheDefaultCurveMovesEveryPieceByTheFullWave) {
    WaveScene w({{0, 0, 0}, {2, 0, 1}, {5, 1, 0}});
    w.s.load();
    w.sine->PeakMultiplier = 2;
    w.step();
    ASSERT_EQ(w.sine->Refinecurve.keys().size(), 2u);
    for (float t : {0.0f, 0.3f, 1.0f, 7.0f}) EXPECT_FLOAT_EQ(w.sine->Refinecurve.evaluate(t), 1.0f);
    const Vec3 starts[] = {{0, 0, 0}, {2, 0, 1}, {5, 1, 0}};
    for (size_t i = 0; i < 3; ++i) {
        // The wave is added to the starting height, not to the height of the frame before. With a
        // peak of 2, the piece at x = 2 rises by 2 sin(2) = 1.819, and the one at (5, 1) goes to 1
        // + 2 sin(3.5) = 0.298.
        const float expected = starts[i].y + std::sin(starts[i].x * 0.5f + 1.0f) * 2.0f;
        EXPECT_NEAR(w.piece(i).y, expected, 1e-5f) << i;
        EXPECT_FLOAT_EQ(w.piece(i).x, starts[i].x);
    }
}

TEST(ObjectsSineTest, EqualBoundsUseZeroToOneAndTheCurveShapesTheWave) {
    WaveScene w({{3, 0, 0}, {3, 0, 4}});
    w.s.load();
    w.sine->Refinecurve = tovrel::Curve::linear(0, 0, 1, 1);
    w.sine->CurveInfluence = ObjectsSine::Axis::Z;
    w.sine->DeformAxis = ObjectsSine::Axis::X;  // the argument runs along z
    w.step();
    // The step above has already pushed piece 1 to x = 3.141. The bounds come out equal only if
    // they are taken from the starting positions, not from the displaced ones.
    w.sine->CurveInfluence = ObjectsSine::Axis::X;  // both pieces at x = 3: bounds 3 and 3
    w.sine->SineWave();
    // Bounds of 3 and 3 would make the curve's parameter a division by zero, so 0 and 1 stand in
    // for them.
    EXPECT_FLOAT_EQ(w.sine->offsetMin, 0.0f);
    EXPECT_FLOAT_EQ(w.sine->offsetMax, 1.0f);
    // Parameter (3 - 0) / 1 = 3: the curve holds its end value 1 beyond its keys.
    EXPECT_NEAR(w.piece(1).x, 3 + std::sin(4 * 0.5f + 1.0f), 1e-5f);
}

TEST(ObjectsSineTest, StaticAppliesOnceAndAStillPhaseStandsStillWhateverTheSpeed) {
    WaveScene w({{0, 0, 0}, {1, 0, 0}});
    w.s.load();
    w.sine->IsStaic = true;
    w.s.engine->frame(0);
    const Vec3 once = w.piece(1);
    EXPECT_NEAR(once.y, std::sin(0.5f + 1.0f), 1e-5f);
    // Moved by hand to y = 9: if the wave were applied again, the piece would jump back to
    // sin(1.5) = 0.997.
    w.sine->object().child(1)->transform().setPosition({1, 9, 0});
    for (int i = 0; i < 5; ++i) w.step();
    EXPECT_EQ(w.piece(1), Vec3(1, 9, 0));

    // Here AnimatePhaze is left as it is, so a growing AnimationSpeed has no moving phase to act
    // on.
    WaveScene still({{0, 0, 0}, {1, 0, 0}});
    still.s.load();
    still.step();
    const Vec3 before = still.piece(1);
    for (int i = 0; i < 300; ++i) still.step();
    EXPECT_GT(still.sine->AnimationSpeed, 10.0f);  // Wave kept speeding it up
    EXPECT_EQ(still.piece(1), before);
}

TEST(ObjectsSineTest, ThePhaseStaysWithinOneTurnAndTheWaveKeepsItsPlaceAcrossAWorldShift) {
    WaveScene w({{0, 0, 0}, {1.5f, 0, 0}, {3, 0, 0}});
    w.s.load();
    w.sine->AnimatePhaze = true;
    w.sine->AnimationSpeed = 400;
    for (int i = 0; i < 500; ++i) {
        w.step();
        // Checked after each step, as a phase that left the range and came back later would pass a
        // check at the end. The upper bound is exclusive because a full turn is the same as 0.
        ASSERT_GE(w.sine->Phaze, 0.0f);
        ASSERT_LT(w.sine->Phaze, kTwoPi);
    }
    // With the phase frozen, the positions before and after the shift can differ by the shift
    // alone.
    w.sine->AnimatePhaze = false;
    w.step();
    const Vec3 before[] = {w.piece(0), w.piece(1), w.piece(2)};
    // A wave computed from the shifted x would have its argument moved by -1024 * 0.5 = -512,
    // which is no whole number of turns, so the pieces would change height. The tolerance leaves
    // room for float rounding at coordinates around 1000.
    w.s.engine->shiftWorld({-1024, -512, 0});
    w.step();
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(glm::length(w.piece(i) - (before[i] + Vec3(-1024, -512, 0))), 0, 2e-3f);
}

TEST(WaveTest, ExactlyMinusFiveIsInPlayBelowItTheRunEndsOnce) {
    freeplay_test::EventsFile events;
    WaveScene w({{0, 0, 0}});
    w.s.load();
    w.s.frame();
    EXPECT_EQ(sphereControl::currentLevel, -1);
    // The loss test is strict: three frames at exactly -5 end nothing, while -5.01 does.
    w.s.sphereObject->transform().setPosition({0, -5, 0});
    w.s.frames(3);
    EXPECT_EQ(w.s.summary->summaryCalls, 0);
    w.s.sphereObject->transform().setPosition({0, -5.01f, 0});
    // The sphere falls on for ever behind the summary; the end is reported once.
    for (int i = 0; i < 120; ++i) {
        w.s.frame();
        w.s.sphereObject->transform().translate({0, -1, 0});
    }
    EXPECT_EQ(w.s.summary->summaryCalls, 1);
    EXPECT_TRUE(w.s.summary->lastCall.scoreIsTime);
    int ends = 0;
    // Adds 1 for each line that contains the text. The event is counted apart from the summary
    // call, since either could repeat without the other.
    for (const auto& l : events.lines()) ends += l.find("level_end") != std::string::npos;
    EXPECT_EQ(ends, 1);
}
