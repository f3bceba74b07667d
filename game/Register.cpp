#include "game/Register.h"

#include "engine/scene/ComponentRegistry.h"
#include "game/core/sphereControl.h"
#include "game/flow/GameSummary.h"
#include "game/flow/GameUI.h"
#include "game/flow/LevelSelector.h"
#include "game/flow/PageSwiper.h"

void registerGameComponents(tovrel::ComponentRegistry& registry) {
    registry.add<sphereControl>();
    registry.add<GameUI>();
    registry.add<GameSummary>();
    registry.add<LevelSelector>();
    registry.add<PageSwiper>();
}
