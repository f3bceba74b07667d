/*
 * Adds the flow components to the registry it is given; a further component type needs its own add
 * line here to be included.
 */
#include "game/flow/Register.h"

#include "engine/scene/ComponentRegistry.h"
#include "game/flow/GameSummary.h"
#include "game/flow/GameUI.h"
#include "game/flow/HintHandler.h"
#include "game/flow/LevelSelector.h"
#include "game/flow/PageSwiper.h"

void registerFlowComponents(tovrel::ComponentRegistry& registry) {
    registry.add<GameUI>();
    registry.add<GameSummary>();
    registry.add<HintHandler>();
    registry.add<LevelSelector>();
    registry.add<PageSwiper>();
}
