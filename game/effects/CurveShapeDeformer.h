#pragma once
#include <vector>

#include "engine/math/Curve.h"
#include "engine/math/Math.h"
#include "engine/render/Mesh.h"
#include "engine/scene/Component.h"
#include "game/effects/Axis.h"

// Bends its object's own copy of the mesh: every vertex moves along one axis by a curve of its
// height, measured across the mesh's height range (which always includes the local origin).
class CurveShapeDeformer : public tovrel::Component {
    TOVREL_COMPONENT(CurveShapeDeformer)
public:
    Axis DeformAxis = Axis::Y;
    tovrel::Curve Refinecurve;  // displacement by normalised height; an ease 0 -> 0.5 when empty
    float Multiplier = 1;
    bool RecalculateNormals = false;
    bool isStatic = false;  // deform once at set-up only

    void describe(tovrel::Describer& d) override;
    void onStart() override;
    void onPhysicsStep() override;
    void deform();

    float lowestHeight() const { return smallestY; }
    float highestHeight() const { return largestY; }

private:
    tovrel::Mesh* deformingMesh = nullptr;
    std::vector<tovrel::Vec3> originalVertices;
    std::vector<tovrel::Vec3> displacedVertices;
    float smallestY = 0;
    float largestY = 0;
};
