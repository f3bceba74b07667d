/*
 * Drives ScriptedInput through whole engine frames and checks what can be read back: touch phases,
 * keys, axes, window signals and timelines parsed from JSON. A fixture test queues input first, by
 * direct calls or addEvents, then runs a frame, and reads the state after it; phases and key edges
 * last one frame, so that order matters. The parser tests work without an engine and look at the
 * returned events or the error text. The last two tests count the events looked at per frame, so
 * that a growing backlog would show.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <algorithm>
#include <fstream>
#include <numeric>
#include <string>

#include "TempDir.h"
#include "engine/input/ScriptedInput.h"
#include "engine/services/Log.h"

using namespace tovrel;

namespace {
// GoogleTest builds a new fixture for each test, so game time, frame numbers and held keys start
// afresh. The engine is handed the ScriptedInput in a unique_ptr; `in` is a borrowed pointer and
// must not outlive the engine.
struct ScriptedFixture : ::testing::Test {
    Engine engine;
    ScriptedInput* in = nullptr;
    void SetUp() override {
        in = &engine.addSystem(std::make_unique<ScriptedInput>(1280, 720));
        engine.aliasSystem<Input>(*in);
    }
    void frame(float dt = 0.02f) { engine.frame(dt); }
};

// The down and the up are queued together, yet the up is held over to the next frame, or a tap
// would pass unseen. The ended touch stays listed for that frame and is gone in the third.
TEST_F(ScriptedFixture, TapBeginsInOneFrameAndEndsInTheNext) {
    in->tap(900, 300);
    frame();
    ASSERT_EQ(in->touchCount(), 1);
    EXPECT_EQ(in->touch(0).phase, TouchPhase::Began);
    EXPECT_EQ(in->touch(0).position, Vec2(900, 300));
    frame();
    ASSERT_EQ(in->touchCount(), 1);
    EXPECT_EQ(in->touch(0).phase, TouchPhase::Ended);
    frame();
    EXPECT_EQ(in->touchCount(), 0);
}

TEST_F(ScriptedFixture, HeldFingerMovesThenStaysThenEnds) {
    in->beginTouch(1, {100, 100});
    frame();
    EXPECT_EQ(in->touch(0).phase, TouchPhase::Began);
    // The delta is the movement since the last frame: 130 - 100 = 30 and 90 - 100 = -10. A frame
    // with no queued move gives Stationary and a zero delta.
    in->moveTouch(1, {130, 90});
    frame();
    EXPECT_EQ(in->touch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(in->touch(0).deltaPosition, Vec2(30, -10));
    frame();
    EXPECT_EQ(in->touch(0).phase, TouchPhase::Stationary);
    EXPECT_EQ(in->touch(0).deltaPosition, Vec2(0, 0));
    in->endTouch(1, {130, 90});
    frame();
    EXPECT_EQ(in->touch(0).phase, TouchPhase::Ended);
    frame();
    EXPECT_EQ(in->touchCount(), 0);
}

TEST_F(ScriptedFixture, TwoFingersAreSeparateAndCancelIsReported) {
    in->beginTouch(1, {10, 10});
    in->beginTouch(2, {1000, 10});
    frame();
    ASSERT_EQ(in->touchCount(), 2);
    EXPECT_EQ(in->touch(0).fingerId, 1);
    EXPECT_EQ(in->touch(1).fingerId, 2);
    // A cancelled finger is still listed for one frame, like an ended one, and keeps its index
    // until then. Finger 1 is untouched by it.
    in->cancelTouch(2);
    frame();
    EXPECT_EQ(in->touch(0).phase, TouchPhase::Stationary);
    EXPECT_EQ(in->touch(1).phase, TouchPhase::Canceled);
    frame();
    EXPECT_EQ(in->touchCount(), 1);
}

// Both taps use the same finger, so the second has to wait until the first has ended. Four frames
// play them; the fifth checks that nothing follows.
TEST_F(ScriptedFixture, QuickRetapOfTheSameFingerIsNotLost) {
    in->tap(100, 100);
    in->tap(200, 200);
    std::vector<std::pair<TouchPhase, Vec2>> seen;
    for (int i = 0; i < 5; ++i) {
        frame();
        for (auto& t : in->touches()) seen.emplace_back(t.phase, t.position);
    }
    std::vector<std::pair<TouchPhase, Vec2>> expected{{TouchPhase::Began, {100, 100}},
                                                      {TouchPhase::Ended, {100, 100}},
                                                      {TouchPhase::Began, {200, 200}},
                                                      {TouchPhase::Ended, {200, 200}}};
    EXPECT_EQ(seen, expected);
}

TEST_F(ScriptedFixture, KeysGoDownAreHeldAndComeUp) {
    // pressKey is the key's form of a tap: down in one frame, up in the next. In the frame of the
    // up, getKey is already false. Names match whatever their case, "Up" as "up".
    in->pressKey("Up");
    frame();
    EXPECT_TRUE(in->getKeyDown("up"));
    EXPECT_TRUE(in->getKey("up"));
    EXPECT_FALSE(in->getKeyUp("up"));
    frame();
    EXPECT_FALSE(in->getKeyDown("up"));
    EXPECT_FALSE(in->getKey("up"));
    EXPECT_TRUE(in->getKeyUp("up"));
    frame();
    EXPECT_FALSE(in->getKeyUp("up"));

    in->keyDown("left shift");
    frame();
    // The second frame takes the test past the down edge, so what remains is the held state alone.
    // An unknown name reads as not held and is no error.
    frame();
    EXPECT_TRUE(in->getKey("left shift"));
    EXPECT_TRUE(in->getKey("Left Shift"));
    EXPECT_FALSE(in->getKeyDown("left shift"));
    EXPECT_FALSE(in->getKey("nonsense key"));
}

// Here "a" gives -1, "w" gives 1 and "left ctrl" is Fire1. If "right" counted too, it would cancel
// "a" and Horizontal would be 0.
TEST_F(ScriptedFixture, AxesAndButtons) {
    in->keyDown("a");
    in->keyDown("w");
    in->keyDown("left ctrl");
    in->keyDown("up");  // the sphere's key: no axis reads it
    in->keyDown("right");
    frame();
    EXPECT_EQ(in->getAxis("Horizontal"), -1);
    EXPECT_EQ(in->getAxis("Vertical"), 1);
    EXPECT_TRUE(in->getButton("Fire1"));
    EXPECT_TRUE(in->getButtonDown("Fire1"));
    in->keyDown("d");
    // A mouse set to 50, 20 reads as 5 and 2, a tenth of the movement. The axes report movement,
    // not position, so they are 0 in the next frame, when the mouse rests.
    in->setMouse({50, 20});
    frame();
    EXPECT_EQ(in->getAxis("Horizontal"), 0);  // both directions held
    EXPECT_FLOAT_EQ(in->getAxis("Mouse X"), 5);
    EXPECT_FLOAT_EQ(in->getAxis("Mouse Y"), 2);
    EXPECT_FALSE(in->getButtonDown("Fire1"));
    frame();
    EXPECT_EQ(in->getAxis("Mouse X"), 0);
    EXPECT_EQ(in->getAxis("Unknown"), 0);
}

TEST_F(ScriptedFixture, WindowSignalsLastOneFrameAndFocusLossReleasesKeys) {
    in->keyDown("space");
    frame();
    // No keyUp is queued for the space key: losing the focus lets it go, with the same one-frame
    // up edge as a real release.
    in->signalFocusLost();
    frame();
    EXPECT_TRUE(in->focusLost());
    EXPECT_FALSE(in->hasFocus());
    EXPECT_TRUE(in->getKeyUp("space"));
    frame();
    EXPECT_FALSE(in->focusLost());
}

TEST_F(ScriptedFixture, TimelineFiresByFrameAndByGameTime) {
    std::string error;
    std::optional<Vec2> screen;
    auto events = ScriptedInput::parseText(R"({"version": 1, "screen": [800, 600], "events": [
        {"frame": 3, "tap": [10, 20]},
        {"time": 0.1, "key": "z"},
        {"frame": 2, "touch": {"id": 4, "phase": "began", "pos": [5, 6]}},
        {"frame": 6, "touch": {"id": 4, "phase": "ended", "pos": [7, 8]}}]})",
                                           "t.json", error, &screen);
    ASSERT_TRUE(events) << error;
    ASSERT_TRUE(screen);
    EXPECT_EQ(*screen, Vec2(800, 600));
    in->addEvents(*events);
    // Frames of 0.04 s: game time at the start of frame n is 0.04 (n - 1); 0.1 is reached at frame 4.
    std::vector<std::string> log;
    // Frame 4 starts at 0.12 s, the first start at or past 0.1 s, so "z" falls there and not in
    // frame 3 (0.08 s). The tap takes finger 1: down in frame 3, up in 4. Finger 4 began earlier
    // and so is listed first. Touches are logged before the key, which fixes the order of the
    // three entries for frame 4; frame 7 adds none.
    for (int f = 1; f <= 7; ++f) {
        frame(0.04f);
        for (auto& t : in->touches())
            log.push_back(std::to_string(f) + ":" + std::to_string(t.fingerId) + touchPhaseName(t.phase));
        if (in->getKeyDown("z")) log.push_back(std::to_string(f) + ":z");
    }
    std::vector<std::string> expected{"2:4began", "3:4stationary", "3:1began",      "4:4stationary",
                                      "4:1ended", "4:z",           "5:4stationary", "6:4ended"};
    EXPECT_EQ(log, expected);
    EXPECT_TRUE(in->finished());
}

TEST(ScriptedInputFile, BadFilesGiveOneClearError) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"{", "not valid JSON"},
        {"[]", "/: expected an object"},
        {R"({"events": []})", "/version: missing"},
        {R"({"version": 2, "events": []})", "/version: unsupported version"},
        {R"({"version": 1, "extra": 1})", "/extra: unknown field"},
        {R"({"version": 1, "screen": [0, 720]})", "/screen: expected [width, height]"},
        {R"({"version": 1, "screen": [800.5, 600]})", "/screen: expected [width, height], whole numbers"},
        {R"({"version": 1, "events": [{"frame": 1, "tap": [1e400, 2]}]})", "/events/0/tap/0: number overflow"},
        {R"({"version": 1, "events": [{"frame": 1, "tap": [-1e400, 2]}]})", "/events/0/tap/0: number overflow"},
        {R"({"version": 1, "events": [{"frame": 1, "tap": [1e30, 2]}]})", "/events/0/tap: expected pixel positions"},
        {R"({"version": 1, "version": 1})", "/version: key given twice"},
        {R"({"version": 1, "events": [{"frame": 1, "frame": 2, "key": "a"}]})", "/events/0/frame: key given twice"},
        {R"({"version": 1, "events": [{"frame": 1, "key": "UpArrow"}]})", "/events/0/key: unknown key name"},
        {R"({"version": 1, "events": [{"frame": 1, "key": "up\u001b[31m"}]})", "/events/0/key: unknown key name"},
        {R"({"version": 1, "events": {}})", "/events: expected an array"},
        {R"({"version": 1, "events": [{"frame": 1, "tap": [1]}]})", "/events/0/tap: expected [x, y]"},
        {R"({"version": 1, "events": [{"frame": 1}, {"tap": [1, 2]}]})", "/events/0: expected exactly one of tap"},
        {R"({"version": 1, "events": [{"frame": 1, "tap": [1, 2]}, {"tap": [1, 2]}]})",
         "/events/1: expected exactly one of \"frame\""},
        {R"({"version": 1, "events": [{"frame": 0, "key": "a"}]})", "/events/0/frame: expected a frame number"},
        {R"({"version": 1, "events": [{"time": -1, "key": "a"}]})", "/events/0/time: expected seconds"},
        {R"({"version": 1, "events": [{"frame": 1, "key": ""}]})", "/events/0/key: expected a key name"},
        {R"({"version": 1, "events": [{"frame": 1, "touch": {"id": 1, "phase": "up", "pos": [1, 1]}}]})",
         "/events/0/touch/phase: expected \"began\""},
        {R"({"version": 1, "events": [{"frame": 1, "touch": {"id": 0, "phase": "began", "pos": [1, 1]}}]})",
         "/events/0/touch/id: expected a touch id"},
        {R"({"version": 1, "events": [{"frame": 1, "touch": {"id": 1, "phase": "began"}}]})",
         "/events/0/touch: missing \"pos\""},
        {R"({"version": 1, "events": [{"frame": 1, "tap": [1, 2], "tip": 3}]})", "/events/0/tip: unknown field"},
        {R"({"version": 1, "events": [{"frame": 10, "tap": [5, 5]}, {"frame": 30, "tap": [5, 5]}, {"frame": 11, "tap": [5, 5]}]})",
         "/events/2: the tap at frame 11 overlaps the one at frame 10 (a tap is down for its frame and up in the next"},
        {R"({"version": 1, "events": [{"frame": 7, "tap": [5, 5]}, {"frame": 7, "tap": [900, 5]}]})",
         "/events/1: the tap at frame 7 overlaps the one at frame 7"},
    };
    // Each text must be refused with a message that names the file and contains the expected part.
    // In the overlap case the taps stand at frames 10, 30 and 11: the clash is found although the
    // two are not neighbours in the file, and the error names index 2, the later entry there.
    for (auto& c : cases) {
        std::string error;
        auto events = ScriptedInput::parseText(c.text, "run.json", error);
        EXPECT_FALSE(events) << c.text;
        EXPECT_NE(error.find("run.json: "), std::string::npos) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.text << " gave " << error;
    }
}

TEST(ScriptedInputFile, KeyNamesAreThoseTheKeyboardReports) {
    for (const char* ok : {"up", "Down", "left shift", "Left Shift", "f11", "pagedown", "a", "7", "space", "mouse 0"})
        EXPECT_TRUE(ScriptedInput::isKeyName(ok)) << ok;
    // Near misses: another system's spelling, no name at all, a number out of range and the words
    // in the wrong order.
    for (const char* bad : {"UpArrow", "", "mouse 3", "shift left", "f99"}) EXPECT_FALSE(ScriptedInput::isKeyName(bad)) << bad;
}

TEST(ScriptedInputFile, DeepOrEndlessFilesAreRefusedNotRead) {
    // The brackets balance, so the text is well-formed JSON and depth is what gets it refused.
    std::string deep = R"({"version": 1, "comment": )" + std::string(10000, '[') + std::string(10000, ']') + "}";
    std::string error;
    EXPECT_FALSE(ScriptedInput::parseText(deep, "deep.json", error));
    EXPECT_NE(error.find("nested more than"), std::string::npos) << error;

    // Cleared before the next call, so that an old message cannot satisfy the check. /dev/zero has
    // no end: the reader has to stop at a limit of its own rather than wait for the end of the
    // file.
    error.clear();
    EXPECT_FALSE(ScriptedInput::parseFile("/dev/zero", error));
    EXPECT_NE(error.find("too large"), std::string::npos) << error;
    error.clear();
    TestTempDir folder("input");
    EXPECT_FALSE(ScriptedInput::parseFile(folder.path(), error));
    EXPECT_NE(error.find("is a folder"), std::string::npos) << error;
}

TEST_F(ScriptedFixture, ALongTimelineFiresEveryEventOnceInOrder) {
    // Interleaved kinds and unsorted moments: each lands in its own frame, in timeline order.
    std::vector<ScriptedInput::Event> events;
    const int n = 20000;
    for (int i = n; i >= 1; --i) {
        ScriptedInput::Event e;
        e.when = i % 2 ? ScriptedInput::Event::When::Frame : ScriptedInput::Event::When::Time;
        // Odd events go by frame, even ones by time. Frame i starts at (i - 1) * 0.02, so (i -
        // 1.5) * 0.02 lies halfway between two starts and rounding cannot shift it: event 4 is due
        // at 0.05 s, after frame 3 (0.04) and before frame 4 (0.06).
        e.at = i % 2 ? double(i) : (i - 1.5) * 0.02;
        e.kind = ScriptedInput::Event::Kind::Tap;
        // Seven fingers in turn, so a finger's taps are seven frames apart and one tap's up cannot
        // delay another's down.
        e.id = 1 + i % 7;
        e.pos = {static_cast<float>(i), 0};
        events.push_back(e);
    }
    in->addEvents(std::move(events));
    int seen = 0;
    for (int f = 1; f <= n; ++f) {
        frame(0.02f);
        for (const Touch& t : in->touches())
            if (t.phase == TouchPhase::Began) {
                EXPECT_EQ(t.position.x, static_cast<float>(f));
                ++seen;
            }
    }
    EXPECT_EQ(seen, n);
    // True although the last tap began in this very frame and has yet to end: finished() speaks of
    // the timeline, not of fingers still down.
    EXPECT_TRUE(in->finished());
}

TEST(ScriptedInputFile, LoadsFromDiskAndReportsAMissingFile) {
    TestTempDir dir("input");
    auto good = dir / "good.json";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before loadFile reads it.
    std::ofstream(good) << R"({"version": 1, "screen": [640, 480], "events": [{"frame": 1, "tap": [1, 2]}]})";
    Engine engine;
    auto& in = engine.addSystem(std::make_unique<ScriptedInput>());
    engine.aliasSystem<Input>(in);
    ASSERT_TRUE(in.loadFile(good));
    engine.frame(0.02f);
    EXPECT_EQ(in.screenWidth(), 640);
    EXPECT_EQ(in.touchCount(), 1);

    // Keeps the expected error off the console while the capture collects it; it is switched on
    // again after the capture ends.
    log::setStderr(false);
    log::startCapture();
    std::string error;
    EXPECT_FALSE(in.loadFile(dir / "missing.json", &error));
    EXPECT_FALSE(in.loadFile(dir / "missing.json"));
    auto lines = log::stopCapture();
    log::setStderr(true);
    EXPECT_NE(error.find("missing.json: cannot be read"), std::string::npos);
    // Handed to the caller, or logged when the caller takes no error: never both.
    EXPECT_EQ(lines.size(), 1u);
}

}  // namespace

namespace {

// The raw events each frame looks at, over a run of `frames`.
template <class Each>
std::vector<std::uint64_t> scannedPerFrame(Engine& engine, ScriptedInput& in, int frames, Each each) {
    std::vector<std::uint64_t> scanned;
    for (int f = 1; f <= frames; ++f) {
        // eventsScanned() is a running total, so the difference is one frame's share. The callback
        // runs before the frame: in round f it sees the results of frame f - 1 and can queue input
        // for frame f.
        const std::uint64_t before = in.eventsScanned();
        each(f);
        engine.frame(0.02f);
        scanned.push_back(in.eventsScanned() - before);
    }
    return scanned;
}

}  // namespace

// Taps on every frame never pile up: each frame looks at the events due in it (and at most a
// press held over), so 40,000 taps cost what 40,000 frames of taps cost, and each tap plays at
// its own frame, not later and later.
TEST_F(ScriptedFixture, TapsOnEveryFrameAreLookedAtOnceAndPlayInTheirOwnFrame) {
    constexpr int kTaps = 40000;
    std::vector<ScriptedInput::Event> byFrame;
    for (int i = 1; i <= kTaps; ++i) {
        ScriptedInput::Event e;
        // Kind and moment type are left at their defaults, which this test relies on to mean a tap
        // by frame number.
        e.at = i;
        e.id = 1 + i % 2;  // two fingers in turn: one finger's taps are two frames apart
        e.pos = {static_cast<float>(i), 100};
        byFrame.push_back(e);
    }
    in->addEvents(std::move(byFrame));
    int late = 0;
    // Round f checks tap f - 1, so round 1 has nothing to check and one round beyond kTaps is
    // needed for the last tap. That extra frame also plays the last up, which completes the total
    // of 80,000 events.
    const auto scanned = scannedPerFrame(engine, *in, kTaps + 1, [&](int f) {
        if (f > 1) {
            bool began = false;
            for (const Touch& t : in->touches()) began |= t.phase == TouchPhase::Began && t.position.x == f - 1;
            late += !began;
        }
    });
    EXPECT_EQ(late, 0);
    EXPECT_EQ(std::accumulate(scanned.begin(), scanned.end(), std::uint64_t{0}), 2u * kTaps)
        << "each tap's down and up looked at once";

    // One finger on every frame, as no timeline by frame may have it: by game time.
    std::vector<ScriptedInput::Event> byTime;
    const double now = engine.time().gameTimeExact();
    for (int i = 1; i <= kTaps; ++i) {
        ScriptedInput::Event e;
        e.when = ScriptedInput::Event::When::Time;
        // Due moments count from the present game time, since the first half of the test has
        // already used up 40,001 frames.
        e.at = now + (i - 1) * 0.02;
        e.pos = {static_cast<float>(i), 100};
        byTime.push_back(e);
    }
    in->addEvents(std::move(byTime));
    // The largest single frame is checked, not the sum, because a press held over may be looked at
    // again. The limit of 5 does not depend on kTaps, so a backlog would break it.
    const auto crowded = scannedPerFrame(engine, *in, kTaps + 4, [](int) {});
    EXPECT_LE(*std::max_element(crowded.begin(), crowded.end()), 2u + 3u) << "a frame's own tap and one held over";
    EXPECT_TRUE(in->finished());
    frame();
    frame();
    EXPECT_EQ(in->touchCount(), 0) << "the last tap ended";
}

// A mouse clicked (or a key pressed) faster than the frame rate: one press every two frames is
// seen, the rest are dropped down and up together, and what waits for a frame never grows.
TEST_F(ScriptedFixture, PressesFasterThanTheFrameRateNeverPileUp) {
    constexpr int kPerFrame = 10, kFrames = 2000;
    int began = 0, keyDowns = 0;
    const auto scanned = scannedPerFrame(engine, *in, kFrames, [&](int) {
        // Results of the frame before are counted first, then ten more presses are queued for the
        // coming one.
        for (const Touch& t : in->touches()) began += t.phase == TouchPhase::Began;
        keyDowns += in->getKeyDown("space");
        for (int k = 0; k < kPerFrame; ++k) {
            in->beginTouch(Input::kMouseFingerId, {300, 300});
            in->endTouch(Input::kMouseFingerId, {300, 300});
            in->pressKey("space");
        }
    });
    // Ten touches and ten key presses, each a down and an up, make 40 events a frame; the 6 leaves
    // room for what is held over.
    EXPECT_LE(*std::max_element(scanned.begin(), scanned.end()), 4u * kPerFrame + 6u);
    // A press needs one frame down and one up, so 2000 frames show about 1000. The tolerance
    // covers the two ends of the run.
    EXPECT_NEAR(began, kFrames / 2, 2);
    EXPECT_NEAR(keyDowns, kFrames / 2, 2);
    for (int f = 0; f < 4; ++f) frame();
    EXPECT_EQ(in->touchCount(), 0) << "the last press ended";
    EXPECT_FALSE(in->getKey("space"));
}
