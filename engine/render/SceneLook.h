#pragma once
#include "engine/math/Math.h"

namespace tovrel {

// Ambient light, fog towards the background and the glow of bright colours, as the renderer uses
// them. The defaults suit a glowing sphere over dark geometry.
struct SceneLook {
    Color ambientSky{0.20f, 0.22f, 0.30f, 1};     // ambient light from above
    Color ambientGround{0.05f, 0.045f, 0.06f, 1};  // ambient light from below
    bool fog = true;
    Color fogColor{0.035f, 0.04f, 0.07f, 1};
    float fogStart = 25;  // metres from the camera
    float fogEnd = 120;   // metres from the camera
    float bloomThreshold = 0.85f;  // brightness above which colours glow
    float bloomIntensity = 0.9f;
    float exposure = 1.0f;
    float vignette = 0.35f;  // 0: none
};

}  // namespace tovrel
