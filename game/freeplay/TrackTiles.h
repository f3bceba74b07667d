#pragma once
#include "engine/scene/Object.h"

namespace tovrel {
class Engine;
class ObjectPool;
}

// The endless tracks lay each new tile as a copy of the newest one, one tile length further along
// its own x and at a random height; the caller then sinks it to where it starts rising from. The
// copy comes from the track's pool, where the tiles left behind go.
struct NextTile {
    tovrel::Object& tile;
    float height;  // metres, drawn within the height range
};
NextTile copyTileAhead(tovrel::Engine& engine, tovrel::ObjectPool& pool, tovrel::Object& newest, const char* name,
                       float heightRange);
