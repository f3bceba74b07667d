#include "game/effects/CurveShapeDeformer.h"

#include <algorithm>

#include "engine/render/MeshRenderer.h"
#include "engine/scene/Object.h"
#include "engine/services/Log.h"

void CurveShapeDeformer::describe(tovrel::Describer& d) {
    d.field("DeformAxis", DeformAxis);
    d.field("Refinecurve", Refinecurve);
    d.field("Multiplier", Multiplier);
    d.field("RecalculateNormals", RecalculateNormals);
    d.field("isStatic", isStatic);
}

void CurveShapeDeformer::onStart() {
    if (Refinecurve.keys().empty()) Refinecurve = tovrel::Curve({{0, 0, 0, 0}, {1, 0.5f, 0, 0}});
    auto* renderer = getComponent<tovrel::MeshRenderer>();
    if (!renderer || !renderer->mesh) {
        tovrel::log::info("CurveShapeDeformer on '" + object().name + "' has no mesh to bend");
        return;
    }
    deformingMesh = &renderer->ownMesh();
    // A copy of a bent object (the menu's tiles copy the newest one, reeds and all) arrives with
    // its source's bent shape: bending that again would bend further with every copy. The shape
    // to bend is the shared mesh of that name when there is one of the same make.
    const std::shared_ptr<tovrel::Mesh> shared = tovrel::Meshes::get(deformingMesh->name);
    originalVertices = shared && shared.get() != deformingMesh && shared->vertices().size() == deformingMesh->vertices().size()
                           ? shared->vertices()
                           : deformingMesh->vertices();
    displacedVertices = originalVertices;
    smallestY = 0;
    largestY = 0;
    for (const tovrel::Vec3& v : originalVertices) {
        smallestY = std::min(smallestY, v.y);
        largestY = std::max(largestY, v.y);
    }
    deform();
}

void CurveShapeDeformer::onPhysicsStep() {
    if (!isStatic) deform();
}

void CurveShapeDeformer::deform() {
    if (!deformingMesh) return;
    const float height = largestY - smallestY;
    const int axis = static_cast<int>(DeformAxis);
    for (size_t i = 0; i < originalVertices.size(); ++i) {
        tovrel::Vec3 v = originalVertices[i];
        // A flat mesh has no height range: every vertex sits at the curve's start.
        const float t = height > 0 ? (v.y - smallestY) / height : 0.0f;
        // The height was read from the resting vertex, so moving along Y does not affect the curve
        // lookup.
        v[axis] += Refinecurve.evaluate(t) * Multiplier;
        displacedVertices[i] = v;
    }
    deformingMesh->updateVertices(displacedVertices);
    if (RecalculateNormals) deformingMesh->recalculateNormals();
}
