#pragma once
#include <memory>

#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "engine/scene/ObjectPool.h"
#include "engine/scene/Ring.h"
#include "game/freeplay/FreePlayRun.h"

namespace tovrel {
class Material;
}

// The endless zero-gravity "ZGTunnel": pairs of red floor and ceiling tiles are generated ahead of
// the floating sphere, which the player keeps between them by its size. The run ends on a red
// touch, through the sphere's own contact handling, or when the sphere leaves the tunnel (more
// than 5 m above the ceiling or below the floor of the pair it passes, or a pair's length and 5 m
// behind the oldest pair),
// scored by the time survived.
class ZGTunnel : public tovrel::Component {
    TOVREL_COMPONENT(ZGTunnel)
public:
    static constexpr float RISE = 15;           // metres each new tile moves into place
    static constexpr float CEILING_START = 63;  // metres above the new floor tile's start
    static constexpr float REMOVE_BEHIND = 15;  // metres past a pair's end before it goes
    static constexpr tovrel::Vec3 START_VELOCITY{8, -2, 0};  // metres per second
    static constexpr float OUTSIDE_MARGIN = 5;  // metres beyond a tile's outer face that still count as inside

    tovrel::Handle<tovrel::Object> tileBottom;  // the first floor tile; after each generation the newest
    tovrel::Handle<tovrel::Object> tileUp;      // the first ceiling tile; likewise
    tovrel::Handle<tovrel::Object> sphere;
    std::shared_ptr<tovrel::Material> redMat;      // worn by every generated tile
    std::shared_ptr<tovrel::Material> terrainMat;  // kept for the scene; not used
    tovrel::Ring<tovrel::Handle<tovrel::Object>> liveTiles;  // floor then ceiling, oldest pair first
    float heightRange = 4.5f;      // metres: bound of a new pair's random height
    float maxDistanceToVoid = 20;  // metres along x
    tovrel::Handle<tovrel::Object> newTileBottom, newTileUp;
    float animationYTranslate = 0;
    tovrel::Vec3 startNewTileTranslationBottom{0, 0, 0}, targetNewTileTranslationBottom{0, 0, 0};
    tovrel::Vec3 startNewTileTranslationUp{0, 0, 0}, targetNewTileTranslationUp{0, 0, 0};

    void describe(tovrel::Describer& d) override;
    void onStart() override;
    void onFrame() override;
    void onWorldShift(const tovrel::Vec3& offset) override;
    // The sphere is out of the tunnel: past a tile's outer face by more than the margin, or behind
    // the oldest pair's rear end by more than a pair's length and the margin.
    bool sphereLeftTunnel() const;

private:
    void generate();
    FreePlayRun run_;
    tovrel::ObjectPool tiles_;  // the pairs left behind, for new ones
};
