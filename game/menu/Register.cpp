/*
 * Hands the menu's six component types to the caller's registry in one call; a further type needs
 * its own include and add line here.
 */
#include "game/menu/Register.h"

#include "engine/scene/ComponentRegistry.h"
#include "game/menu/InGameMusicScript.h"
#include "game/menu/MainMenu.h"
#include "game/menu/Menu.h"
#include "game/menu/MenuScript.h"
#include "game/menu/RatingPrompt.h"
#include "game/menu/SettingsScript.h"

void registerMenuComponents(tovrel::ComponentRegistry& registry) {
    registry.add<InGameMusicScript>();
    registry.add<MenuScript>();
    registry.add<Menu>();
    registry.add<MainMenu>();
    registry.add<SettingsScript>();
    registry.add<RatingPrompt>();
}
