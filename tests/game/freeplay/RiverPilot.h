#pragma once
// Plays the river as its plan says: each drawn change is tapped (key up or down) in the frame
// whose clock lies nearest its moment.
#include <cmath>
#include <random>

#include "engine/input/ScriptedInput.h"
#include "game/freeplay/ZGRiver.h"

namespace freeplay_test {

class RiverPilot {
public:
    explicit RiverPilot(float frameSeconds, float jitter = 0) : frame_(frameSeconds), jitter_(jitter) {}

    // Call before each frame; queues the key the next frame should read.
    void beforeFrame(const ZGRiver& river, tovrel::ScriptedInput& input) {
        const float next = river.levelClock() + frame_;
        for (const TimestampAndSize& e : river.drawnSegments()) {
            if (e.timeStamp <= lastTapped_ || e.timeStamp <= 0) continue;
            if (e.timeStamp != target_) {
                target_ = e.timeStamp;
                offset_ = jitter_ > 0 ? std::uniform_real_distribution<float>(-jitter_, jitter_)(rng_) : 0;
            }
            if (next < e.timeStamp + offset_ - frame_ / 2) return;
            input.pressKey(e.size > plannedSize_ ? "up" : "down");
            plannedSize_ = e.size;
            lastTapped_ = e.timeStamp;
            ++taps_;
            return;
        }
    }
    int taps() const { return taps_; }

private:
    float frame_;
    float jitter_;
    float target_ = -1, offset_ = 0;
    std::mt19937 rng_{7};
    float lastTapped_ = 0;
    int plannedSize_ = 2;
    int taps_ = 0;
};

}  // namespace freeplay_test
