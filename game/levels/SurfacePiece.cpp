/*
 * Measures the sphere against a piece's box for the classes derived from it; with no sphere set
 * the radius is 0 and the top test is false.
 */
#include "game/levels/SurfacePiece.h"

#include <cmath>

#include "engine/scene/Object.h"
#include "game/core/sphereControl.h"

using namespace tovrel;

void SurfacePiece::describe(Describer& d) { d.field("sphere", sphere); }

// SLevel 1 gives (1 + 1) * 0.5 = 1 metre.
float SurfacePiece::sphereRadius() const {
    if (!sphere) return 0;
    if (auto* control = sphere->getComponent<sphereControl>()) return (control->SLevel() + 1) * 0.5f;
    return sphere->transform().lossyScale().x * 0.5f;
}

bool SurfacePiece::sphereOnTop(float margin) const {
    if (!sphere) return false;
    const Transform& t = object().transform();
    // The sphere's centre in the piece's own frame, where the box spans -0.5 to 0.5 on each axis.
    const Vec3 local = glm::inverse(t.rotation()) * (sphere->transform().position() - t.position());
    // Only the rotation is undone above, so the half extents carry the scale. With half.y 0.5, r
    // 0.5 and margin 0.15 the centre may lie from 0.45 to 1.15; at rest it is at 1.
    const Vec3 half = t.lossyScale() * 0.5f;
    const float r = sphereRadius();
    return std::abs(local.x) <= half.x && std::abs(local.z) <= half.z + r && local.y >= half.y - 0.05f &&
           local.y <= half.y + r + margin;
}
