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

    // The backdrop behind everything, drawn by the background pass in place of the camera's plain
    // gradient: a sky from `skyTop` down to `skyHorizon` at `horizon` (0 bottom to 1 top of the
    // screen) and on to `skyBottom`, stars above the horizon, and a band of distant silhouettes.
    bool backdrop = false;
    Color skyTop{0.02f, 0.025f, 0.05f, 1};
    Color skyHorizon{0.08f, 0.09f, 0.14f, 1};
    Color skyBottom{0.02f, 0.02f, 0.03f, 1};
    float horizon = 0.42f;
    float stars = 0;        // 0 none to 1 a dense field
    Color starColor{0.9f, 0.92f, 1.0f, 1};
    float silhouettes = 0;  // height of the far ridge, fraction of the screen; 0 none
    float silhouetteSharpness = 0;  // 0 rolling hills to 1 jagged spires
    Color silhouetteColor{0.03f, 0.03f, 0.05f, 1};
};

}  // namespace tovrel
