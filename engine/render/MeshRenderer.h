#pragma once
#include <memory>

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderRegistry.h"
#include "engine/scene/Component.h"

namespace tovrel {

// Draws a mesh with a material at its object's transform. Many renderers with the same mesh and
// blend mode are drawn together in one instanced call.
class MeshRenderer : public Component {
    TOVREL_COMPONENT(MeshRenderer)
public:
    std::shared_ptr<Mesh> mesh;
    std::shared_ptr<Material> sharedMaterial;

    // This renderer's own material: the first call copies the shared one (or a default), so tinting
    // one object does not tint every object that shares the asset.
    Material& material();
    // A renderer can take another material; it becomes shared again.
    void setMaterial(std::shared_ptr<Material> material);
    bool ownsMaterial() const { return ownsMaterial_; }

    // This renderer's own mesh, copied on first use, for deformers that must not change other
    // objects sharing the mesh.
    Mesh& ownMesh();
    bool ownsMesh() const { return ownsMesh_; }

    void describe(Describer& d) override;
    void onCreate() override;
    void onDestroy() override;
    void onRenew() override;

private:
    bool ownsMaterial_ = false;
    bool ownsMesh_ = false;
    detail::RenderListEntry<MeshRenderer> listed_;
};

}  // namespace tovrel
