#pragma once
#include <limits>
#include <string>

#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "engine/scene/ObjectPool.h"
#include "engine/scene/Ring.h"
#include "game/freeplay/FreePlayRun.h"

namespace tovrel {
class UiText;
}

// The endless "Bars" track: tiles rise into place a little ahead of the rolling sphere and sink
// away behind it. The score is the furthest distance along x from the start, shown in place of
// the chronometer. The run ends when the sphere is below and behind the oldest tile, or when it
// has stalled: no 0.1 m of new distance in 3 s of play (a sphere held against a tall bar would
// otherwise never end its run, and never store its best).
class Bars : public tovrel::Component {
    TOVREL_COMPONENT(Bars)
public:
    tovrel::Handle<tovrel::Object> tile;  // the first tile; after each generation the newest
    tovrel::Handle<tovrel::Object> sphere;
    tovrel::Handle<tovrel::Object> chronometerText;  // a UiText: the score goes here
    tovrel::Ring<tovrel::Handle<tovrel::Object>> liveTiles;  // oldest first
    float heightRange = 2.5f;        // metres: bound of a new tile's random height
    float maxDistanceToVoid = 20;    // metres along x: a new tile when the sphere is this close to the newest
    float distance = 0;              // metres: the best distance reached, the score
    float initialPosX = 0;
    tovrel::Handle<tovrel::Object> newTile;  // the tile that is rising
    float animationYTranslateIn = 0;
    float animationYTranslateOut = std::numeric_limits<float>::max();
    tovrel::Vec3 targetNewTileTranslation{0, 0, 0};
    tovrel::Vec3 startNewTileTranslation{0, 0, 0};
    tovrel::Handle<tovrel::Object> tileToRemove;  // the tile that is sinking

    // Depth below its resting place at which a new tile starts to rise: a sphere high above the
    // oldest tile gets tiles that come to rest higher.
    static float sinkDepth(float verticalDistance, float distance);
    static constexpr float STALL_SECONDS = 3;    // seconds of play without new distance
    static constexpr float STALL_PROGRESS = 0.1f;  // metres that count as new distance

    void checkIfLost();
    // Ends the run when it has stalled; counts only while the player can play.
    void checkIfStalled(float dt);
    const FreePlayRun& run() const { return run_; }

    void describe(tovrel::Describer& d) override;
    void onStart() override;
    void onFrame() override;
    void onWorldShift(const tovrel::Vec3& offset) override;

private:
    void generate();
    FreePlayRun run_;
    float stallDistance_ = 0;  // the distance when the stall clock last started
    float stallTime_ = 0;      // seconds of play since
    tovrel::Handle<tovrel::UiText> chronometer_;  // chronometerText's
    tovrel::ObjectPool tiles_;  // the tiles sunk away, for new ones
    std::string logLine_;
};
