// The sphere tells whoever reads its reports how the level ended and what size it has; it knows
// neither the summary nor the HUD. Readers here are stand-ins, so the sphere's side is shown alone.
#include <gtest/gtest.h>

#include <vector>

#include "game/core/SphereReport.h"
#include "game/persistence/RunOutcome.h"
#include "tests/game/core/SphereScene.h"

using namespace sphere_test;

namespace {

struct EndReader : tovrel::Component, LevelEndReader {
    TOVREL_COMPONENT(EndReader)
public:
    std::vector<LevelEnd> ends;
    std::vector<bool> inputOffWhenRead;
    void readLevelEnd(const LevelEnd& end) override {
        ends.push_back(end);
        inputOffWhenRead.push_back(sphereControl::ignoreInput);
    }
};

struct HudReader : tovrel::Component, SizeReader {
    TOVREL_COMPONENT(HudReader)
public:
    std::vector<int> sizes;  // the sphere's step at each report; -1 for a refusal
    tovrel::Handle<sphereControl> sphere;
    void sizeChanged() override { sizes.push_back(sphere ? sphere->SLevel() : -2); }
    void sizeRefused() override { sizes.push_back(-1); }
};

tovrel::Contact contactWith(tovrel::Object& other) {
    tovrel::Contact c;
    c.other = &other;
    c.otherCollider = other.getComponent<tovrel::Collider>();
    return c;
}

// The scene's sphere, reporting to stand-ins instead of the summary and the HUD.
struct ReportScene {
    explicit ReportScene(SceneOptions options = {}) : scene(std::move(options)) {
        scene.extra = [this](tovrel::Engine& e) {
            tovrel::Object& a = e.createObject("EndReader");
            end = &a.addComponent<EndReader>();
            tovrel::Object& b = e.createObject("SizeReader");
            hud = &b.addComponent<HudReader>();
            hud->sphere = scene.sphere;
            scene.sphere->gameSummary = &a;
            scene.sphere->gameUI = &b;
        };
        scene.start();
    }
    SphereScene scene;
    EndReader* end = nullptr;
    HudReader* hud = nullptr;
};

}  // namespace

TEST(SphereReport, RedAndGoalInOneStepReportOneEndWithInputAlreadyOff) {
    for (bool redFirst : {true, false}) {
        ReportScene r({.physics = false});
        GameUI::time = 7.25f;
        tovrel::Object& red = r.scene.addBox("Red", {50, 0, 0}, {1, 1, 1}, "RedTag");
        tovrel::Object& goal = r.scene.addBox("Goal", {60, 0, 0}, {1, 1, 1}, "Untagged", "GoalMat");
        r.scene.sphere->onContact(contactWith(redFirst ? red : goal));
        r.scene.sphere->onContact(contactWith(redFirst ? goal : red));
        ASSERT_EQ(r.end->ends.size(), 1u) << redFirst;
        EXPECT_EQ(r.end->ends[0].completed, !redFirst);
        EXPECT_EQ(r.end->ends[0].level, 3);
        EXPECT_FLOAT_EQ(r.end->ends[0].score, 7.25f);
        EXPECT_TRUE(r.end->ends[0].scoreIsTime);
        // The sphere marks the run over itself; a reader need not do it for the second end to fail.
        EXPECT_TRUE(r.end->inputOffWhenRead[0]);
        EXPECT_FLOAT_EQ(r.scene.engine->time().timeScale, 0.05f);
    }
}

TEST(SphereReport, WithoutAReaderTheRunStillEndsOnce) {
    SphereScene scene({.physics = false});
    scene.extra = [&scene](tovrel::Engine&) { scene.sphere->gameSummary = nullptr; };
    scene.start();
    tovrel::Object& red = scene.addBox("Red", {50, 0, 0}, {1, 1, 1}, "RedTag");
    tovrel::Object& goal = scene.addBox("Goal", {60, 0, 0}, {1, 1, 1}, "Untagged", "GoalMat");
    scene.sphere->onContact(contactWith(red));
    EXPECT_TRUE(sphereControl::ignoreInput);
    scene.sphere->onContact(contactWith(goal));
    EXPECT_EQ(scene.shownBall().color, tovrel::Color::red()) << "the goal after the end took over the ball";
    EXPECT_EQ(scene.summary->summaryCalls, 0);
}

TEST(SphereReport, SizeStepsAndRefusalsAreReported) {
    ReportScene r({.physics = false});
    ASSERT_EQ(r.hud->sizes, std::vector<int>{sphereControl::START_SLEVEL});  // at the set-up
    IntroLevelScript::shrinkPromptDismissed = true;
    for (int i = 0; i < 3; ++i) {
        r.scene.sphere->growClicked();
        r.scene.frames(10);
    }
    EXPECT_EQ(r.hud->sizes, (std::vector<int>{2, 3, 4, -1}));
}

TEST(SphereReport, AContactEndIsShownInTheFrameOfTheContact) {
    // A real fall onto the goal: the summary's outcome carries the frame of the step that touched.
    SphereScene scene({.spherePosition = {0, 1.2f, 0}});
    scene.extra = [&scene](tovrel::Engine&) { scene.addBox("Goal", {0, 0, 0}, {4, 1, 4}, "Untagged", "GoalMat"); };
    scene.start();
    std::uint64_t endedIn = 0;
    for (int i = 0; i < 120 && !endedIn; ++i) {
        scene.frame();
        if (sphereControl::ignoreInput) endedIn = scene.engine->frameCount();
    }
    ASSERT_NE(endedIn, 0u);
    EXPECT_EQ(scene.summary->summaryCalls, 1);
    EXPECT_TRUE(RunOutcome::last().completed);
    EXPECT_EQ(RunOutcome::last().frame, endedIn);
}
