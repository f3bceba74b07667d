#pragma once
#include "engine/scene/Engine.h"

// The level builder's view: in every scene that loads, the main camera stops following and flies
// instead (mouse look, W/A/S/D, shift and control for speed, A/Z to climb); the sphere plays on.
class FlyCameraView : public tovrel::EngineSystem {
public:
    void sceneLoaded(tovrel::Engine& engine) override;
};
