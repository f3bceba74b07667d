/*
 * Gives a renderer its own material or mesh only when asked for one, and keeps it listed with its
 * engine from onCreate to onDestroy. The two ownership flags decide whether a request copies or
 * returns what is already there.
 */
#include "engine/render/MeshRenderer.h"

namespace tovrel {

Material& MeshRenderer::material() {
    if (!ownsMaterial_) {
        const auto& from = sharedMaterial ? sharedMaterial : Materials::defaultMaterial();
        auto copy = std::make_shared<Material>(*from);
        copy->name = from->name + " (Instance)";
        sharedMaterial = std::move(copy);
        ownsMaterial_ = true;
    }
    return *sharedMaterial;
}

void MeshRenderer::setMaterial(std::shared_ptr<Material> m) {
    sharedMaterial = std::move(m);
    ownsMaterial_ = false;
}

Mesh& MeshRenderer::ownMesh() {
    // A mesh reset to null after the copy is replaced by a new empty one, so there is something to
    // return.
    if (!ownsMesh_ || !mesh) {
        mesh = mesh ? std::make_shared<Mesh>(*mesh) : std::make_shared<Mesh>();
        ownsMesh_ = true;
    }
    return *mesh;
}

void MeshRenderer::describe(Describer& d) {
    d.field("mesh", mesh);
    d.field("material", sharedMaterial);
}

void MeshRenderer::onCreate() { listed_.join(this, engine()); }
void MeshRenderer::onDestroy() { listed_.leave(); }

// A new renderer shares whatever material and mesh it was copied with.
void MeshRenderer::onRenew() { ownsMaterial_ = ownsMesh_ = false; }

}  // namespace tovrel
