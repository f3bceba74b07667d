/*
 * Empties and pre-sizes the lists of a frame that is reused. The camera matrices, viewport, look
 * and light values keep their old contents on clear, so hasCamera and hasDirectionalLight must be
 * checked before use.
 */
#include "engine/render/FrameData.h"

namespace tovrel {

void FrameData::clear() {
    hasCamera = false;
    pointLights.clear();
    hasDirectionalLight = false;
    instances.clear();
    instanceMeshes.clear();
    batches.clear();
    effectVertices.clear();
    effectIndices.clear();
    effectBatches.clear();
    overlay.clear();
    culled = particles = trailSegments = 0;
}

void FrameData::reserve() {
    pointLights.reserve(kMaxPointLights * 2);
    instances.reserve(512);
    instanceMeshes.reserve(512);
    batches.reserve(64);
    effectVertices.reserve(8192);
    effectIndices.reserve(12288);
    effectBatches.reserve(4);
    overlay.reserve(256);
}

}  // namespace tovrel
