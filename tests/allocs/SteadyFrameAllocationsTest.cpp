// A steady frame of a shipped level takes no memory from the heap: rolling, contacts, taps, size
// steps and the HUD included; nor does one of an endless mode, its spawning included. This binary
// counts every operator new of the process (CountedHeap.cpp), so the count is exact and the same
// on every run; Bullet's own allocator is not counted (bench_level_frames counts it).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CountedHeap.h"
#include "engine/services/Log.h"
#include "game/GameTestEnvironment.h"
#include "tools/levelcheck/FreeplayRun.h"
#include "tools/levelcheck/LevelSession.h"
#include "tools/levelcheck/Solution.h"

namespace {

// The first second (set-up, first contacts) is not steady; nor is the frame the level ends in.
constexpr std::uint64_t kWarmupFrames = 60;

struct Count {
    std::uint64_t allocations = 0;
    std::uint64_t worstFrame = 0;  // the frame with the most, 0 when none
    bool completed = false;
};

Count playCounting(const levelcheck::StoredSolution& s) {
    Count c;
    levelcheck::LevelSession session(s.scene, s.seed);
    std::string error;
    if (!session.start(error)) {
        ADD_FAILURE() << s.scene << ": " << error;
        return c;
    }
    session.addEvents(s.events);
    std::uint64_t most = 0;
    for (std::uint64_t f = 0; f < s.endFrame && !session.ended(); ++f) {
        const std::uint64_t before = counted_heap::allocations();
        session.frame();
        const std::uint64_t made = counted_heap::allocations() - before;
        if (f < kWarmupFrames || session.ended()) continue;
        c.allocations += made;
        if (made > most) {
            most = made;
            c.worstFrame = f;
        }
    }
    c.completed = session.completed();
    return c;
}

// Every level with a stored solution, the ball shower too: its balls are copied before play, and
// a ball that drops takes its physics records from blocks kept for them.
std::vector<std::string> steadyLevels() {
    std::vector<std::string> scenes;
    for (const auto& file : levelcheck::listSolutions(levelcheck::solutionsDir()))
        scenes.push_back(file.stem().string());
    return scenes;
}

// Without the counting replacements linked in, every level would pass with nothing counted.
TEST(CountedHeap, CountsEveryNew) {
    const std::uint64_t before = counted_heap::allocations();
    void* volatile block = ::operator new(64);
    ::operator delete(block);
    EXPECT_EQ(counted_heap::allocations(), before + 1);
}

class SteadyFrameAllocations : public ::testing::TestWithParam<std::string> {};

TEST_P(SteadyFrameAllocations, StoredRunAllocatesNothingAfterItsFirstSecond) {
    tovrel::log::setStderr(false);
    std::string error;
    const auto s = levelcheck::readSolution(levelcheck::timelinePath(levelcheck::solutionsDir(), GetParam()), error);
    ASSERT_TRUE(s) << error;
    // Once per process: the first play of each sound measures its clip, and the first haptic
    // picks its backend. Those belong to the process's first run, not to a steady frame.
    ASSERT_TRUE(playCounting(*s).completed);
    const Count c = playCounting(*s);
    EXPECT_TRUE(c.completed);
    EXPECT_EQ(c.allocations, 0u) << GetParam() << ": the most in one frame at frame " << c.worstFrame
                                 << "; bench_level_frames with TOVREL_ALLOC_TRACE=1 names them";
}

INSTANTIATE_TEST_SUITE_P(Levels, SteadyFrameAllocations, ::testing::ValuesIn(steadyLevels()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// Each endless mode played live by its stored run for a good while: the spawners take their
// copies from pools that grew in the run's first seconds. A rare frame may still grow a pool or a
// list to a width not seen before; fewer than one block in a hundred frames passes.
constexpr std::uint64_t kFreeplaySteadyFrames = 20000;

class SteadyFreeplayAllocations : public ::testing::TestWithParam<std::string> {};

TEST_P(SteadyFreeplayAllocations, LivePlayAllocatesAlmostNothingAfterTheFirstSeconds) {
    tovrel::log::setStderr(false);
    std::string error;
    const auto timeline =
        levelcheck::readSolution(levelcheck::timelinePath(levelcheck::freeplayDir(), GetParam()), error);
    ASSERT_TRUE(timeline) << error;
    {
        // The process's first run measures its clips and picks its haptics.
        levelcheck::FreeplayRun warm(*timeline);
        ASSERT_TRUE(warm.start(error)) << error;
        for (int f = 0; f < 600; ++f) warm.frame();
    }
    levelcheck::FreeplayRun run(*timeline);
    ASSERT_TRUE(run.start(error)) << error;
    std::uint64_t steady = 0, made = 0, worst = 0;
    while (steady < kFreeplaySteadyFrames) {
        const std::uint64_t before = counted_heap::allocations();
        if (!run.frame()) continue;
        const std::uint64_t frame = counted_heap::allocations() - before;
        ++steady;
        made += frame;
        worst = std::max(worst, frame);
    }
    EXPECT_LT(static_cast<double>(made), 0.01 * static_cast<double>(steady))
        << GetParam() << ": " << made << " blocks in " << steady << " steady frames, at most " << worst
        << " in one; bench_freeplay_soak's steadyAllocations with TOVREL_ALLOC_TRACE=1 names them";
}

INSTANTIATE_TEST_SUITE_P(Modes, SteadyFreeplayAllocations, ::testing::ValuesIn(levelcheck::freeplayModes()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
