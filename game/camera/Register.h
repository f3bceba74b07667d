#pragma once

namespace tovrel {
class ComponentRegistry;
}

// InGameMusicScript, GameRecorderAndPlayer, SmoothFollow2DCamera, MenuSmoothFollow.
void registerMusicCameraRecorderComponents(tovrel::ComponentRegistry& registry);
