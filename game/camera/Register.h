#pragma once

namespace tovrel {
class ComponentRegistry;
}

// The follow cameras and the camera controllers.
void registerCameraComponents(tovrel::ComponentRegistry& registry);
