#include "game/freeplay/ZGRiver.h"

#include <algorithm>
#include <cmath>

#include "engine/input/Input.h"
#include "engine/math/Random.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Engine.h"
#include "engine/services/Haptics.h"
#include "engine/services/Log.h"
#include "engine/ui/UiText.h"
#include "game/core/Controls.h"
#include "game/core/TapZones.h"
#include "game/core/sphereControl.h"
#include "game/core/LevelCatalogue.h"
#include "game/core/Templates.h"

using namespace tovrel;

void ZGRiver::describe(Describer& d) {
    d.field("obstacle", obstacle);
    d.field("sphere", sphere);
    d.field("niceTimingTextGo", niceTimingTextGo);
    d.field("textObject", textObject);
    d.field("maximizeMarker", maximizeMarker);
    d.field("minimizeMarker", minimizeMarker);
    d.field("drawSegmentAnticipation", drawSegmentAnticipation, range(0, 60));
    d.field("timelyTapAnimationLength", timelyTapAnimationLength, range(0.001, 60));
}

void ZGRiver::onStart() {
    dropSelfCopyingTemplate(*this, obstacle, "obstacle");
    dropSelfCopyingTemplate(*this, maximizeMarker, "maximizeMarker");
    dropSelfCopyingTemplate(*this, minimizeMarker, "minimizeMarker");
    sphereControl::currentLevel = LevelCatalogue::freePlayLevelOfScene("ZGRiver");
    sphereBody = sphere ? sphere->getComponent<Rigidbody>() : nullptr;
    sphereControlRef = sphere ? sphere->getComponent<sphereControl>() : nullptr;
    const Vec3 launch(LAUNCH_SPEED, 0, 0);
    if (sphereBody) sphereBody->setVelocity(launch);
    if (sphereControlRef) sphereControlRef->lastVelocity = launch;

    if (obstacle) {
        Object& bare = engine().instantiate(*obstacle);
        if (auto* body = bare.getComponent<Rigidbody>()) engine().destroy(*body);
        obstacle = &bare;
        // As many banks as are alive at once, and as many again for the frame that lays a long
        // stretch: the banks it replaces cannot be taken again within that frame.
        obstaclePool.fill(engine(), *obstacle, 2 * MAX_OBSTACLES);
    } else {
        log::info("ZGRiver has no obstacle template; the river has no banks");
    }

    segmentQueue.clear();
    renderedSegmentsHistory.clear();
    segmentQueue.emplace_back(0.0f, 2);

    simulatedSpherePosition = sphere ? sphere->transform().position() : Vec3(0);
    simulatedSphereVelocity = sphereBody ? sphereBody->velocity() : launch;

    niceTimingText = niceTimingTextGo ? niceTimingTextGo->getComponent<UiText>() : nullptr;
}

void ZGRiver::onFrame() {
    timestamp += engine().time().deltaTime();
    detectUserInput();
    animateGoodTiming();
    if (!segmentQueue.empty() && timestamp >= segmentQueue.front().timeStamp - drawSegmentAnticipation)
        drawNextSegmentInQueue();
    if (!pendingSizeChangesTimestamps.empty() && timestamp >= pendingSizeChangesTimestamps.front())
        pendingSizeChangesTimestamps.pop_front();
    if (renderedSegmentsHistory.size() > MAX_HISTORY) renderedSegmentsHistory.pop_front();
}

void ZGRiver::onWorldShift(const Vec3& offset) { simulatedSpherePosition += offset; }

// ---- planning ----

void ZGRiver::addSegmentToQueue() {
    const int size = generateNewSize(lastSegmentSize);
    const float time = Random::level().range(lastSegmentTime + 1, lastSegmentTime + 4);
    segmentQueue.emplace_back(time, size);
    lastSegmentSize = size;
    lastSegmentTime = time;
}

int ZGRiver::generateNewSize(int prevSize) {
    if (prevSize <= 0) return 1;
    if (prevSize >= sphereControl::MAX_SLEVEL) return sphereControl::MAX_SLEVEL - 1;
    return Random::level().value() < growChance(simulatedSphereVelocity.y) ? prevSize + 1 : prevSize - 1;
}

float ZGRiver::growChance(float velocityY) {
    // Falling fast, the plan likely asks for a growth; climbing fast, for a shrink.
    if (velocityY < -25) return 0.9f;
    if (velocityY > 25) return 0.1f;
    return 0.5f;
}

Vec3 ZGRiver::estimateSpherePosition(const Vec3& currentPos, const Vec3& vel, const Vec3& accel, float timeFromNow) {
    return currentPos + vel * timeFromNow + accel * (0.5f * timeFromNow * timeFromNow);
}

// ---- drawing ----

void ZGRiver::drawNextSegmentInQueue() {
    addSegmentToQueue();
    const TimestampAndSize a = segmentQueue.front();
    segmentQueue.pop_front();
    renderedSegmentsHistory.push_back(a);
    const float nextTime = segmentQueue.front().timeStamp;

    // Every announced change has had its moment: start again from where the real sphere will be
    // at this change's moment if it keeps its present size. The velocity stays the simulated one.
    if (pendingSizeChangesTimestamps.empty() && sphere) {
        const Vec3 velocity = sphereBody ? sphereBody->velocity() : simulatedSphereVelocity;
        // The lift it feels now: a size step under way already lifts as its target size.
        const int size = sphereControlRef ? sphereControlRef->liftLevel() : simulatedSphereSize;
        simulatedSpherePosition = estimateSpherePosition(sphere->transform().position(), velocity,
                                                         sphereControl::getAccelForceForLevel(size),
                                                         a.timeStamp - timestamp);
        // The path now stands at this change's moment, and its steps count from there.
        simulationTime = a.timeStamp;
    }
    // The start itself (the change at 0, to the starting size) is not announced.
    if (a.timeStamp > 0) instantiateSizeIndicator(simulatedSpherePosition, simulatedSphereSize, a.size);
    simulatedSphereSize = a.size;
    pendingSizeChangesTimestamps.push_back(a.timeStamp);

    // The path follows the sphere's own rule: the lift of its size step, integrated as the physics
    // world does it in each of its steps. Each stretch goes on from the moment the last one reached
    // and its last step is cut to end on the next planned moment, so the path keeps time with the
    // sphere however many stretches follow each other.
    const Vec3 accel = sphereControl::getAccelForceForLevel(simulatedSphereSize);
    const float physicsStep = engine().time().physicsStep;
    const float bank = static_cast<float>(simulatedSphereSize) + BANK_DISTANCE;
    for (float t = simulationTime; t < nextTime; t += SIMULATION_STEP) {
        const float dt = std::min(SIMULATION_STEP, nextTime - t);
        simulatedSphereVelocity += accel * dt;
        const Vec3 p = simulatedSpherePosition + simulatedSphereVelocity * dt - accel * (dt * (dt - physicsStep) / 2);
        Vec3 n = glm::cross(simulatedSphereVelocity, Vec3(0, 0, 1));
        const float length = glm::length(n);
        n = length > 0 ? n / length : Vec3(0, 1, 0);
        instantiateObstacleAtPosition(p + n * bank);
        instantiateObstacleAtPosition(p - n * bank);
        simulatedSpherePosition = p;
        simulationTime = t + dt;
        ++stepsSimulated;
    }
}

void ZGRiver::instantiateSizeIndicator(const Vec3& pos, int prevScale, int nextScale) {
    const Handle<Object>& source = nextScale > prevScale ? maximizeMarker : minimizeMarker;
    if (!source) return;
    Object& marker = markerPool.take(engine(), *source, pos, transform().rotation());
    marker.setActive(true);
    const float s = sphereControl::sizeForLevel(nextScale) / 10 + 0.4f;
    marker.transform().localScale = Vec3(s, s, 0);
    indicators.emplace_back(&marker);
    if (indicators.size() > MAX_INDICATORS) {
        if (Handle<Object> oldest = indicators.front()) markerPool.giveBack(engine(), *oldest);
        indicators.pop_front();
    }
}

void ZGRiver::instantiateObstacleAtPosition(const Vec3& position) {
    if (!obstacle) return;
    Object& block = obstaclePool.take(engine(), *obstacle, position, Quat(1, 0, 0, 0));
    obstacles.emplace_back(&block);
    if (obstacles.size() > MAX_OBSTACLES) {
        if (Handle<Object> oldest = obstacles.front()) obstaclePool.giveBack(engine(), *oldest);
        obstacles.pop_front();
    }
}

// ---- timing feedback ----

void ZGRiver::detectUserInput() {
    if (!input) input = engine().system<Input>();
    if (!input) return;
    const TapZones zones = TapZones::of(*input);
    if (const std::optional<Vec2> tap = TapZones::newTap(*input); tap && !zones.inHud(*tap))
        startBurstIfTimingAndSizeAreRight(zones.shrinks(*tap) ? -1 : 1);
    if (controls::growPressed(*input)) {
        startBurstIfTimingAndSizeAreRight(1);
    } else if (controls::shrinkPressed(*input)) {
        startBurstIfTimingAndSizeAreRight(-1);
    }
}

std::optional<float> ZGRiver::timingOffset(const tovrel::Ring<TimestampAndSize>& drawn, float now, int targetSize) {
    for (const TimestampAndSize& e : drawn) {
        const float d = std::abs(now - e.timeStamp);
        if (d < goodTimingThreshold && e.size == targetSize) return d;
    }
    return std::nullopt;
}

void ZGRiver::startBurstIfTimingAndSizeAreRight(int sizeDiff) {
    // The size step changes only when a size animation ends, so in the frame of a tap it is
    // still the size before it.
    const int size = sphereControlRef ? sphereControlRef->SLevel() : 2;
    const std::optional<float> d = timingOffset(renderedSegmentsHistory, timestamp, size + sizeDiff);
    if (!d) return;
    const bool perfect = *d < greatTimingThreshold;
    if (niceTimingText) niceTimingText->text = perfect ? PERFECT_TEXT : NICE_TEXT;
    if (sphereControlRef) sphereControlRef->vibrateWithType(perfect ? HapticType::MediumImpact : HapticType::LightImpact);
    timeSinceTimelyTap = 0;
}

void ZGRiver::animateGoodTiming() {
    if (timeSinceTimelyTap <= timelyTapAnimationLength) timeSinceTimelyTap += engine().time().deltaTime();
    if (niceTimingText) niceTimingText->color.a = lerp(1, 0, clamp01(timeSinceTimelyTap / timelyTapAnimationLength));
}
