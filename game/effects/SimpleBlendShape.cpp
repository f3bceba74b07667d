/*
 * Set-up checks both meshes and copies their vertices and normals; blending then mixes the copies
 * into working arrays and hands these to the object's own mesh. A static blend runs once in
 * onStart, any other runs every frame with the current weight.
 */
#include "game/effects/SimpleBlendShape.h"

#include "engine/render/MeshRenderer.h"
#include "engine/scene/Object.h"
#include "engine/services/Log.h"

void SimpleBlendShape::describe(tovrel::Describer& d) {
    d.field("targetMeshObject", targetMeshObject);
    d.field("Weight", Weight);
    d.field("isStatic", isStatic);
}

void SimpleBlendShape::onStart() {
    auto* own = getComponent<tovrel::MeshRenderer>();
    auto* target = targetMeshObject ? targetMeshObject->getComponent<tovrel::MeshRenderer>() : nullptr;
    if (!own || !own->mesh || !target || !target->mesh) {
        tovrel::log::info("SimpleBlendShape on '" + object().name + "' needs a mesh and a target object with a mesh");
        return;
    }
    targetsMesh = target->mesh;
    const size_t count = own->mesh->vertexCount();
    // A smaller target would be read past its end.
    if (targetsMesh->vertexCount() < count || targetsMesh->normals().size() < count) {
        tovrel::log::info("SimpleBlendShape on '" + object().name + "': the target mesh has fewer vertices (" +
                          std::to_string(targetsMesh->vertexCount()) + ") than the mesh (" + std::to_string(count) +
                          "); not blending");
        targetsMesh.reset();
        return;
    }
    // Set only after every check has passed: while it is null, blend returns at once, which covers
    // a failed set-up.
    deformingMesh = &own->ownMesh();
    // Each blend starts from this copy, not from the last result, so a weight held for many frames
    // does not build up.
    originalVertices = deformingMesh->vertices();
    originalnormals = deformingMesh->normals();
    displacedVertices = originalVertices;
    diplacednormals = originalnormals;
    targetVetricies = targetsMesh->vertices();
    targetNormals = targetsMesh->normals();
    if (isStatic) blend();
}

void SimpleBlendShape::onFrame() {
    if (!isStatic) blend();
}

void SimpleBlendShape::blend() {
    if (!deformingMesh) return;
    const float w = Weight;
    for (size_t i = 0; i < originalVertices.size(); ++i) {
        // With weight 0.25, a coordinate of 2 and a target of 6 give 2 + 0.25 * 4 = 3.
        displacedVertices[i] = originalVertices[i] + w * (targetVetricies[i] - originalVertices[i]);
        diplacednormals[i] = w * targetNormals[i] + (1 - w) * originalnormals[i];
    }
    deformingMesh->updateVertices(displacedVertices);
    deformingMesh->updateNormals(diplacednormals);
}
