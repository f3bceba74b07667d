#pragma once
#include <cstdint>
#include <vector>

#include "engine/math/Math.h"
#include "engine/render/Material.h"
#include "engine/render/Overlay.h"
#include "engine/render/SceneLook.h"

namespace tovrel {

class Mesh;

// Per-instance data of a mesh batch: everything a material varies, so copies of one mesh with
// tinted material copies still share one draw call.
struct InstanceData {
    Mat4 model;
    Vec4 color;     // main colour
    Vec4 emission;  // rgb "_EmissionColor", a: smoothness
    Vec4 params;    // x: lit (1) or flat (0), y: emission strength
};

// Instances [first, first + count) of one mesh with one blend mode; or, `pulled`, of copies of one
// shape with vertices of their own (FrameData::instanceMeshes), `mesh` being the first of them.
struct MeshBatch {
    const Mesh* mesh = nullptr;
    BlendMode blend = BlendMode::Opaque;
    uint32_t first = 0;
    uint32_t count = 0;
    bool pulled = false;
};

struct PointLightData {
    Vec3 position;
    Vec3 color;  // colour x intensity
    float range = 10;
};

// One vertex of the camera-facing ribbons and billboards.
struct EffectVertex {
    Vec3 position;
    Vec4 color;
    Vec2 uv;  // trails: (along, across); particles: corner of the billboard
};

// A run of effect triangles with one blend mode.
struct EffectBatch {
    bool additive = true;
    bool billboards = false;  // particles (round sprites) rather than ribbons
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
};

// Everything one frame draws, built on the CPU by every backend alike.
struct FrameData {
    bool hasCamera = false;
    Mat4 view{1};
    Mat4 projection{1};
    Vec3 cameraPosition{0, 0, 0};
    Color background;
    int viewportWidth = 0;
    int viewportHeight = 0;
    SceneLook look;

    std::vector<PointLightData> pointLights;  // at most kMaxPointLights, nearest first
    bool hasDirectionalLight = false;
    Vec3 directionalDirection{0, -1, 0};
    Vec3 directionalColor{0, 0, 0};

    std::vector<InstanceData> instances;
    std::vector<const Mesh*> instanceMeshes;  // the mesh of each instance
    std::vector<MeshBatch> batches;  // opaque first, then blended back to front

    std::vector<EffectVertex> effectVertices;
    std::vector<uint32_t> effectIndices;
    std::vector<EffectBatch> effectBatches;  // trails, then particles

    std::vector<OverlayQuad> overlay;

    int culled = 0;  // renderers outside the view
    int particles = 0;
    int trailSegments = 0;

    void clear();
    // Capacity for a busy frame; clear() keeps it, so a steady frame allocates nothing.
    void reserve();
};

constexpr int kMaxPointLights = 8;

}  // namespace tovrel
