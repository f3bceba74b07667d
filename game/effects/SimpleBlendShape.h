#pragma once
#include <vector>

#include "engine/math/Math.h"
#include "engine/render/Mesh.h"
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"

// Blends its object's own copy of the mesh towards another object's mesh of the same topology,
// positions and normals alike; weights outside 0..1 extrapolate.
class SimpleBlendShape : public tovrel::Component {
    TOVREL_COMPONENT(SimpleBlendShape)
public:
    tovrel::Handle<tovrel::Object> targetMeshObject;
    float Weight = 0;  // 0 the own shape, 1 the target's
    bool isStatic = false;  // blend once at set-up only

    void describe(tovrel::Describer& d) override;
    void onStart() override;
    void onFrame() override;
    void blend();

private:
    tovrel::Mesh* deformingMesh = nullptr;
    std::shared_ptr<tovrel::Mesh> targetsMesh;
    std::vector<tovrel::Vec3> originalVertices, originalnormals;
    std::vector<tovrel::Vec3> targetVetricies, targetNormals;
    std::vector<tovrel::Vec3> displacedVertices, diplacednormals;
};
