#include "engine/render/FrameData.h"

namespace tovrel {

void FrameData::clear() {
    hasCamera = false;
    pointLights.clear();
    hasDirectionalLight = false;
    instances.clear();
    batches.clear();
    effectVertices.clear();
    effectIndices.clear();
    effectBatches.clear();
    overlay.clear();
    culled = particles = trailSegments = 0;
}

}  // namespace tovrel
