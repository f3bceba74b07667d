/*
 * Builds a tap's animation record and looks up its image at construction.
 */
#include "game/core/SimpleTapIndicatorAnimationWrapper.h"

#include "engine/scene/Object.h"
#include "engine/ui/UiImage.h"

SimpleTapIndicatorAnimationWrapper::SimpleTapIndicatorAnimationWrapper(tovrel::Handle<tovrel::Object> indicator_,
                                                                       float animationStartTime_, AnimType type_)
    : indicator(std::move(indicator_)), animationStartTime(animationStartTime_), type(type_) {
    // Tests the member, since the parameter has been moved from; an empty indicator leaves
    // imageComponent empty.
    if (indicator) imageComponent = indicator->getComponent<tovrel::UiImage>();
}
