/*
 * Places a pooled copy at the newest tile's pose, then moves it on; the random height is only
 * returned, not applied.
 */
#include "game/freeplay/TrackTiles.h"

#include "engine/math/Random.h"
#include "engine/scene/Engine.h"
#include "engine/scene/ObjectPool.h"

NextTile copyTileAhead(tovrel::Engine& engine, tovrel::ObjectPool& pool, tovrel::Object& newest, const char* name,
                       float heightRange) {
    tovrel::Transform& from = newest.transform();
    tovrel::Object& copy = pool.take(engine, newest, from.position(), from.rotation());
    copy.name = name;
    // The x scale serves as tile length: 8 moves it by 8.
    copy.transform().translate(tovrel::Vec3(from.localScale.x, 0, 0));
    return {copy, tovrel::Random::level().range(-heightRange, heightRange)};
}
