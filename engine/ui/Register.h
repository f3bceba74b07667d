#pragma once
namespace tovrel {
class ComponentRegistry;
// UiCanvas, UiRect, UiText, UiImage, UiButton, UiSlider, UiToggle, UiGridLayout, UiDragHandler.
void registerUiComponents(ComponentRegistry& registry);
}  // namespace tovrel
