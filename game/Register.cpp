#include "game/Register.h"

#include "engine/scene/ComponentRegistry.h"
#include "game/core/sphereControl.h"
#include "game/flow/GameSummary.h"
#include "game/flow/GameUI.h"

void registerGameComponents(tovrel::ComponentRegistry& registry) {
    registry.add<sphereControl>();
    registry.add<GameUI>();
    registry.add<GameSummary>();
}
