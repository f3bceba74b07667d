/*
 * Adds up game time and, from SHOW_SECONDS on, switches the panel off in every frame, so it cannot
 * be reopened for long.
 */
#include "game/levels/ZGLevel4.h"

#include "engine/scene/Engine.h"

using namespace tovrel;

void ZGLevel4::describe(Describer& d) { d.field("zeroGInstructionsPanel", zeroGInstructionsPanel); }

void ZGLevel4::onFrame() {
    totalTime += engine().time().deltaTime();
    if (totalTime >= SHOW_SECONDS && zeroGInstructionsPanel) zeroGInstructionsPanel->setActive(false);
}
