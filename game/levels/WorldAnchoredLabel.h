#pragma once
#include "engine/math/Math.h"
#include "engine/scene/Component.h"

// Keeps an overlay element on the screen point of a world object, so a level can place texts in
// its world: the element follows `anchor` as the camera moves, and its children show only while
// the anchor is active. Put it on a UI object under a canvas.
class WorldAnchoredLabel : public tovrel::Component {
    TOVREL_COMPONENT(WorldAnchoredLabel)
public:
    tovrel::Handle<tovrel::Object> anchor;

    // After the cameras (and their shake) have moved.
    int order() const override { return 20000; }

    void follow();

    void describe(tovrel::Describer& d) override;
    void onStart() override;
    void onAfterFrame() override;
};
