#pragma once
#include "engine/scene/ComponentRegistry.h"

namespace tovrel {

// Rigidbody, SphereCollider, BoxCollider, CapsuleCollider, MeshCollider.
void registerPhysicsComponents(ComponentRegistry& registry);

}  // namespace tovrel
