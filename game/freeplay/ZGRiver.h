#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>

#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "engine/scene/ObjectPool.h"
#include "engine/scene/Ring.h"
#include "game/freeplay/TimestampAndSize.h"

namespace tovrel {
class Input;
class Rigidbody;
class UiText;
}  // namespace tovrel
class sphereControl;

// The "ZGRiver" free-play level. It plans random size changes at random moments, predicts the
// path the floating sphere would fly if the player made exactly those changes, and lines that
// path with red blocks on both sides: a winding channel laid 1.5 s ahead. A marker announces each
// change where the sphere should be at its moment, and a tap in time and direction earns "Nice!"
// or "Perfect!". The score is the time survived; a red contact ends the run.
class ZGRiver : public tovrel::Component {
    TOVREL_COMPONENT(ZGRiver)
public:
    static constexpr std::size_t MAX_OBSTACLES = 200;
    static constexpr std::size_t MAX_INDICATORS = 3;
    static constexpr std::size_t MAX_HISTORY = 3;
    static constexpr float LAUNCH_SPEED = 15;       // metres per second along +x
    static constexpr float SIMULATION_STEP = 0.1f;  // seconds of the predicted path per step
    static constexpr float BANK_DISTANCE = 6;       // metres from the path to a bank block, plus the size step
    static constexpr float goodTimingThreshold = 0.1f;    // seconds either side: "Nice!"
    static constexpr float greatTimingThreshold = 0.05f;  // seconds either side: "Perfect!"
    static constexpr const char* NICE_TEXT = "Nice!";
    static constexpr const char* PERFECT_TEXT = "Perfect!";

    // Scene references.
    tovrel::Handle<tovrel::Object> obstacle;  // template of a bank block; replaced at the start
    tovrel::Handle<tovrel::Object> sphere;    // carries the Rigidbody and sphereControl
    tovrel::Handle<tovrel::Object> niceTimingTextGo;  // carries the feedback UiText
    tovrel::Handle<tovrel::Object> textObject;        // kept for the scenes; not read
    tovrel::Handle<tovrel::Object> maximizeMarker;    // template of the grow marker, inactive
    tovrel::Handle<tovrel::Object> minimizeMarker;    // template of the shrink marker, inactive

    float drawSegmentAnticipation = 1.5f;   // seconds before its moment a change is drawn
    float timelyTapAnimationLength = 0.5f;  // seconds of the feedback's fade

    void drawNextSegmentInQueue();
    void addSegmentToQueue();
    int generateNewSize(int prevSize);
    static tovrel::Vec3 estimateSpherePosition(const tovrel::Vec3& currentPos, const tovrel::Vec3& vel,
                                               const tovrel::Vec3& accel, float timeFromNow);
    void instantiateSizeIndicator(const tovrel::Vec3& pos, int prevScale, int nextScale);
    void instantiateObstacleAtPosition(const tovrel::Vec3& position);
    void detectUserInput();
    void startBurstIfTimingAndSizeAreRight(int sizeDiff);
    void animateGoodTiming();

    // The chance that a plan grows the sphere, by the simulated vertical speed (m/s).
    static float growChance(float velocityY);
    // How far from its moment a tap to `targetSize` at `now` lies, judged against the oldest
    // remembered change within the "Nice!" window that asks for that size; nothing when none does.
    static std::optional<float> timingOffset(const tovrel::Ring<TimestampAndSize>& drawn, float now, int targetSize);

    // Read-only views of the running state (tests, tools, the soak benchmark).
    float levelClock() const { return timestamp; }
    const tovrel::Ring<TimestampAndSize>& plannedSegments() const { return segmentQueue; }
    const tovrel::Ring<TimestampAndSize>& drawnSegments() const { return renderedSegmentsHistory; }
    const tovrel::Ring<float>& pendingChanges() const { return pendingSizeChangesTimestamps; }
    const tovrel::Ring<tovrel::Handle<tovrel::Object>>& liveObstacles() const { return obstacles; }
    const tovrel::Ring<tovrel::Handle<tovrel::Object>>& liveIndicators() const { return indicators; }
    int simulatedSize() const { return simulatedSphereSize; }
    const tovrel::Vec3& simulatedPosition() const { return simulatedSpherePosition; }
    const tovrel::Vec3& simulatedVelocity() const { return simulatedSphereVelocity; }
    float lastSimulationTime() const { return simulationTime; }
    float timeSinceLastTimelyTap() const { return timeSinceTimelyTap; }
    // Steps simulated since the start: each lines the path with two bank blocks.
    std::uint64_t simulatedSteps() const { return stepsSimulated; }

    void describe(tovrel::Describer& d) override;
    void onStart() override;
    void onFrame() override;
    void onWorldShift(const tovrel::Vec3& offset) override;

private:
    tovrel::Ring<tovrel::Handle<tovrel::Object>> obstacles;
    tovrel::Ring<tovrel::Handle<tovrel::Object>> indicators;
    // Banks and markers gone by, for new ones (a kept marker of either kind is renewed as the kind
    // wanted).
    tovrel::ObjectPool obstaclePool, markerPool;
    tovrel::Handle<tovrel::UiText> niceTimingText;
    // Planned changes not yet drawn; between frames exactly one, the next to draw.
    tovrel::Ring<TimestampAndSize> segmentQueue;
    // The most recently drawn changes, oldest first; taps are judged against them.
    tovrel::Ring<TimestampAndSize> renderedSegmentsHistory;
    float timestamp = 0;  // seconds of level time
    // Moments of drawn changes still ahead, in order.
    tovrel::Ring<float> pendingSizeChangesTimestamps;
    tovrel::Handle<sphereControl> sphereControlRef;
    tovrel::Handle<tovrel::Rigidbody> sphereBody;
    tovrel::Input* input = nullptr;  // the engine's, which outlives every scene

    int simulatedSphereSize = 2;
    tovrel::Vec3 simulatedSphereVelocity{0, 0, 0};
    tovrel::Vec3 simulatedSpherePosition{0, 0, 0};
    // Level time the simulated path has reached: the end of its last step.
    float simulationTime = 0;
    float lastSegmentTime = 0;
    int lastSegmentSize = 2;
    float timeSinceTimelyTap = 15;  // seconds; above the fade's length nothing is shown
    std::uint64_t stepsSimulated = 0;
};
