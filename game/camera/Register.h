#pragma once

namespace tovrel {
class ComponentRegistry;
}

// InGameMusicScript, GameRecorderAndPlayer, the follow cameras and the camera controllers.
void registerMusicCameraRecorderComponents(tovrel::ComponentRegistry& registry);
