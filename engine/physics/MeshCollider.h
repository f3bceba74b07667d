#pragma once
#include <cstdint>
#include <vector>

#include "engine/physics/Collider.h"

namespace tovrel {

// A collider from triangles in the object's local space. Convex: the hull of the vertices, usable
// on moving bodies and as a trigger. Not convex: a static triangle surface (on a moving body it
// falls back to its hull).
class MeshCollider final : public Collider {
    TOVREL_COMPONENT(MeshCollider)
public:
    bool convex = false;
    std::vector<Vec3> vertices;
    std::vector<uint32_t> indices;  // three per triangle

    // Replaces the geometry; the physics shape follows at the next step.
    void setMesh(std::vector<Vec3> newVertices, std::vector<uint32_t> newIndices);
    // Call after editing `vertices` or `indices` in place.
    void markMeshChanged() { ++meshVersion_; }
    uint64_t meshVersion() const { return meshVersion_; }

    ColliderShape shape() const override { return ColliderShape::Mesh; }
    Vec3 closestPoint(const Vec3& point) const override;
    Aabb bounds() const override;
    void describe(Describer& d) override;

private:
    uint64_t meshVersion_ = 0;
};

}  // namespace tovrel
