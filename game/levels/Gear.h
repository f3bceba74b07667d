#pragma once
#include "engine/scene/Handle.h"

namespace tovrel {
class Object;
}

// Turns a gear about its own forward (local z) axis by `radians`; nothing when the gear is gone.
void turnGear(const tovrel::Handle<tovrel::Object>& gear, float radians);
