/*
 * Hands the registry the component types of the UI, one add call per type and nothing else. This
 * call registers no type outside the list, so a new UI component needs its include and its own
 * line here.
 */
#include "engine/ui/Register.h"

#include "engine/scene/ComponentRegistry.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiDragHandler.h"
#include "engine/ui/UiGridLayout.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSlider.h"
#include "engine/ui/UiText.h"
#include "engine/ui/UiToggle.h"

namespace tovrel {

void registerUiComponents(ComponentRegistry& registry) {
    registry.add<UiCanvas>();
    registry.add<UiRect>();
    registry.add<UiText>();
    registry.add<UiImage>();
    registry.add<UiButton>();
    registry.add<UiSlider>();
    registry.add<UiToggle>();
    registry.add<UiGridLayout>();
    registry.add<UiDragHandler>();
}

}  // namespace tovrel
