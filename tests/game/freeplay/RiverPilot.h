#pragma once
// Plays the river as its plan says: each drawn change is tapped in the frame whose clock lies
// nearest its moment (or a random offset from it, for a less exact player), in its direction.
#include <random>

#include "engine/input/ScriptedInput.h"
#include "game/freeplay/ZGRiver.h"

namespace freeplay_test {

class RiverPilot {
public:
    explicit RiverPilot(float frameSeconds, float jitter = 0) : frame_(frameSeconds), jitter_(jitter) {}

    // Before each frame: +1 to grow, -1 to shrink in the next frame, 0 for no tap.
    int tapFor(const ZGRiver& river) {
        const float next = river.levelClock() + frame_;
        for (const TimestampAndSize& e : river.drawnSegments()) {
            if (e.timeStamp <= lastTapped_ || e.timeStamp <= 0) continue;
            if (e.timeStamp != target_) {
                target_ = e.timeStamp;
                offset_ = jitter_ > 0 ? std::uniform_real_distribution<float>(-jitter_, jitter_)(rng_) : 0;
            }
            if (next < e.timeStamp + offset_ - frame_ / 2) return 0;
            const int tap = e.size > plannedSize_ ? 1 : -1;
            plannedSize_ = e.size;
            lastTapped_ = e.timeStamp;
            ++taps_;
            return tap;
        }
        return 0;
    }
    // The same, as a key the next frame reads.
    void beforeFrame(const ZGRiver& river, tovrel::ScriptedInput& input) {
        if (const int tap = tapFor(river)) input.pressKey(tap > 0 ? "up" : "down");
    }
    int taps() const { return taps_; }

private:
    float frame_;
    float jitter_;
    float lastTapped_ = 0;
    float target_ = -1, offset_ = 0;
    int plannedSize_ = 2;
    int taps_ = 0;
    std::mt19937 rng_{7};
};

}  // namespace freeplay_test
