#pragma once
#include "engine/scene/Component.h"

namespace tovrel {
class UiImage;
}

// Makes the image on its own object breathe: its brightness rises and falls, hue and saturation
// stay as the image had them at the start, and it is always fully opaque.
class Pulse : public tovrel::Component {
    TOVREL_COMPONENT(Pulse)
public:
    void onStart() override;
    void onFrame() override;

private:
    tovrel::Handle<tovrel::UiImage> imageComponent;
    float initialH = 0, initialS = 0;  // 0 to 1
    float time = 0;                    // seconds of game time
};
