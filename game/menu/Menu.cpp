#include "game/menu/Menu.h"

#include <algorithm>
#include <string>

#include "engine/scene/Object.h"
#include "engine/ui/UiText.h"
#include "game/core/LevelCatalogue.h"
#include "game/flow/LevelSelector.h"
#include "game/persistence/Saver.h"

void Menu::describe(tovrel::Describer& d) {
    d.field("currentLevelText", currentLevelText);
    d.method("playClicked", this, &Menu::playClicked);
}

void Menu::onStart() {
    maxLevel = Saver::getMaxCompletedLevel();
    // With nothing completed yet the way on is the tutorial too. Otherwise the label names the
    // level the button opens by the number its summary title and selector button show.
    const std::string label = maxLevel <= 0 ? TUTORIAL_TEXT : LevelCatalogue::title(maxLevel);
    if (auto* text = currentLevelText ? currentLevelText->getComponent<tovrel::UiText>() : nullptr) text->text = label;
}

void Menu::playClicked() {
    // Through the level loader, so a zero-gravity level loads too and the level's music starts.
    LevelSelector::loadLevel(std::max<std::int32_t>(maxLevel, 0) + 1, true);
}
