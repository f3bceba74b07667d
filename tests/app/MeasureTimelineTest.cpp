// What `tovrel_levelcheck --measure` makes of a timeline a person played: the taps the sphere took
// from a recording, and a timeline measured whether or not an outcome that fits it lies beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "TempDir.h"
#include "support/TestSupport.h"
#include "tools/levelcheck/PlayedTimeline.h"
#include "tools/levelcheck/Solution.h"

namespace {

using levelcheck::FrameTimeline;
using levelcheck::Tap;

FrameTimeline tapsOfText(const std::string& text) {
    std::string error;
    std::optional<tovrel::Vec2> screen;
    std::vector<float> frameTimes;
    auto events = tovrel::ScriptedInput::parseText(text, "played.json", error, &screen, &frameTimes);
    EXPECT_TRUE(events) << error;
    return events ? levelcheck::tapsOfTimeline(*events, screen.value_or(tovrel::Vec2{1280, 720}), frameTimes)
                  : FrameTimeline{};
}

TEST(PlayedTimeline, TapsAreTheTouchDownsTheSphereTakes) {
    // Recorded in a 320x240 window at 120 frames a second for its first 100 frames.
    nlohmann::json steps = nlohmann::json::array();
    for (int i = 0; i < 100; ++i) steps.push_back(1.0 / 120);
    auto touch = [](int frame, int id, const char* phase, int x, int y) {
        return nlohmann::json{{"frame", frame}, {"touch", {{"id", id}, {"phase", phase}, {"pos", {x, y}}}}};
    };
    nlohmann::json events = {
        // A shrink: its finger's moves and lift are no taps. 20 frames of 1/120 s: frame 11 at 60.
        touch(21, 1, "began", 80, 120), touch(22, 1, "moved", 90, 120), touch(24, 1, "ended", 90, 120),
        // The pause button in the HUD's top fifth is no size tap.
        touch(41, 1000, "began", 300, 230), touch(42, 1000, "ended", 300, 230),
        // A grow, and a second finger while it is down, which the sphere does not take.
        touch(61, 1, "began", 250, 50), touch(62, 2, "began", 50, 50), touch(63, 1, "ended", 250, 50),
        touch(63, 2, "ended", 50, 50),
        // The window grows: x 500 is on the left half now, a shrink.
        {{"frame", 81}, {"screen", {1280, 720}}}, touch(81, 1, "began", 500, 300), touch(82, 1, "ended", 500, 300),
        // A tap by game time, and one by a frame past the recorded steps (1/60 s each from there).
        {{"time", 2.0}, {"tap", {1000, 300}}}, {{"frame", 160}, {"tap", {100, 300}}}};
    const nlohmann::json played = {{"version", 1}, {"screen", {320, 240}}, {"frameTimes", steps}, {"events", events}};
    const FrameTimeline expected{{11, Tap::Shrink}, {31, Tap::Grow}, {41, Tap::Shrink}, {110, Tap::Shrink}, {121, Tap::Grow}};
    EXPECT_EQ(tapsOfText(played.dump()), expected);

    // The checker's own timelines read as they always have.
    for (const auto& file : levelcheck::listSolutions(levelcheck::solutionsDir())) {
        std::string error;
        auto stored = levelcheck::readSolution(file, error);
        ASSERT_TRUE(stored) << error;
        auto again = levelcheck::readTimelineToMeasure(file, 99, error);
        ASSERT_TRUE(again) << error;
        EXPECT_EQ(again->taps, levelcheck::tapsOf(*stored)) << file;
        EXPECT_EQ(again->seed, stored->seed) << file;
        EXPECT_TRUE(again->outcomeSetAside.empty()) << file;
    }
}

test_support::CommandRun levelcheckTool(const std::string& args) {
    return test_support::runCommand(std::string(TOVREL_BUILD_DIR) + "/tools/tovrel_levelcheck --workers 2 " + args);
}

// CONTRIBUTING's recipe: a played timeline put in place of the solution, then measured.
TEST(MeasureTimeline, AFreshOrStaleTimelineIsMeasuredAndItsOutcomeWritten) {
    TestTempDir folder("measure");
    const auto dir = folder / "solutions";
    std::string error;
    auto shipped = levelcheck::readSolution(levelcheck::timelinePath(levelcheck::solutionsDir(), "Level2"), error);
    ASSERT_TRUE(shipped) << error;
    const FrameTimeline taps = levelcheck::tapsOf(*shipped);
    ASSERT_GE(taps.size(), 2u);

    // As the game records it: touches in a small window, the scene and seed named, no outcome file.
    auto recording = [&](const std::string& scene) {
        nlohmann::json events = nlohmann::json::array();
        for (const auto& [frame, tap] : taps) {
            const int x = tap == Tap::Grow ? 240 : 80;
            events.push_back({{"frame", frame}, {"touch", {{"id", 1}, {"phase", "began"}, {"pos", {x, 120}}}}});
            events.push_back({{"frame", frame + 3}, {"touch", {{"id", 1}, {"phase", "ended"}, {"pos", {x, 120}}}}});
        }
        return nlohmann::json{{"version", 1}, {"scene", scene}, {"seed", shipped->seed}, {"screen", {320, 240}}, {"events", events}};
    };
    std::filesystem::create_directories(dir);
    auto place = [&](const nlohmann::json& timeline) { std::ofstream(levelcheck::timelinePath(dir, "Level2")) << timeline.dump(); };
    auto measuredAsStored = [&] {
        auto back = levelcheck::readSolution(levelcheck::timelinePath(dir, "Level2"), error);
        ASSERT_TRUE(back) << error;
        EXPECT_EQ(levelcheck::tapsOf(*back).size(), taps.size());
        ASSERT_EQ(back->windows.size(), taps.size());
        EXPECT_GT(levelcheck::narrowestWindow(back->windows), 0.25f);
        EXPECT_GT(back->completionTime, 0.0f);
    };

    place(recording("Level2"));
    auto fresh = levelcheckTool("--measure --out " + dir.string() + " Level2");
    ASSERT_EQ(fresh.code, 0) << fresh.out;
    measuredAsStored();
    {
        auto back = levelcheck::readSolution(levelcheck::timelinePath(dir, "Level2"), error);
        ASSERT_TRUE(back) << error;
        EXPECT_EQ(levelcheck::tapsOf(*back), taps) << "measuring alone moves no tap";
    }

    // An outcome from an older layout, with a tap more than the timeline has.
    place(recording("Level2"));
    nlohmann::json old = test_support::parseJsonFile(levelcheck::outcomePath(dir, "Level2"));
    old["windows"].push_back(old["windows"].back());
    old["taps"] = taps.size() + 1;
    std::ofstream(levelcheck::outcomePath(dir, "Level2")) << old.dump();
    auto stale = levelcheckTool("--measure --out " + dir.string() + " Level2");
    ASSERT_EQ(stale.code, 0) << stale.out;
    EXPECT_NE(stale.out.find("measuring it afresh"), std::string::npos) << stale.out;
    measuredAsStored();

    // A recording of another level is not measured as this one, and nothing is written over.
    place(recording("Level3"));
    const auto before = test_support::parseJsonFile(levelcheck::outcomePath(dir, "Level2"));
    auto other = levelcheckTool("--measure --out " + dir.string() + " Level2");
    EXPECT_NE(other.code, 0);
    EXPECT_NE(other.out.find("records Level3"), std::string::npos) << other.out;
    EXPECT_EQ(test_support::parseJsonFile(levelcheck::outcomePath(dir, "Level2")), before);
}

}  // namespace
