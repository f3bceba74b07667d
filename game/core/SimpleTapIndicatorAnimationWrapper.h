#pragma once
#include "engine/scene/Handle.h"

namespace tovrel {
class Object;
class UiImage;
}  // namespace tovrel

// One tap's indicator animation: which indicator, when the tap happened on the HUD's clock, and
// whether it swells (growth) or contracts (shrink).
class SimpleTapIndicatorAnimationWrapper {
public:
    enum class AnimType { Grow = 0, Shrink = 1 };

    tovrel::Handle<tovrel::Object> indicator;
    tovrel::Handle<tovrel::UiImage> imageComponent;
    float animationStartTime = 0;  // seconds on the scene clock (GameUI::time)
    AnimType type = AnimType::Grow;

    // Finds the indicator's image once, when the tap is made.
    SimpleTapIndicatorAnimationWrapper(tovrel::Handle<tovrel::Object> indicator, float animationStartTime,
                                       AnimType type);
};
