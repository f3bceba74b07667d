/*
 * Makes the rigid body and the four collider shapes known to the registry the caller hands in.
 */
#include "engine/physics/Register.h"

#include "engine/physics/Physics.h"

namespace tovrel {

void registerPhysicsComponents(ComponentRegistry& registry) {
    registry.add<Rigidbody>();
    registry.add<SphereCollider>();
    registry.add<BoxCollider>();
    registry.add<CapsuleCollider>();
    registry.add<MeshCollider>();
}

}  // namespace tovrel
