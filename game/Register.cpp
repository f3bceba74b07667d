/*
 * Fills a component registry with the types of the engine and the game. registerAllComponents adds
 * the engine's groups and then the game's to the global registry, and repeated calls do nothing
 * more. registerGameComponents works on whichever registry it is given and has no such guard, so a
 * second call adds the same types again.
 */
#include "game/Register.h"

#include "engine/audio/Register.h"
#include "engine/input/Register.h"
#include "engine/physics/Register.h"
#include "engine/render/Register.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/services/Register.h"
#include "engine/ui/Register.h"
#include "game/camera/Register.h"
#include "game/effects/Register.h"
#include "game/freeplay/Register.h"
#include "game/levels/Register.h"
#include "game/menu/Register.h"
#include "game/core/FailFlash.h"
#include "game/core/sphereControl.h"
#include "game/flow/GameSummary.h"
#include "game/flow/GameUI.h"
#include "game/flow/HintHandler.h"
#include "game/flow/LevelSelector.h"
#include "game/flow/PageSwiper.h"

void registerGameComponents(tovrel::ComponentRegistry& registry) {
    registry.add<sphereControl>();
    registry.add<FailFlash>();
    registry.add<GameUI>();
    registry.add<GameSummary>();
    registry.add<HintHandler>();
    registry.add<LevelSelector>();
    registry.add<PageSwiper>();
    // From here on the types come in groups, each listed by its own register function.
    registerMusicCameraRecorderComponents(registry);
    registerFreeplayComponents(registry);
    registerLevelComponents(registry);
    registerMenuComponents(registry);
    registerEffectsComponents(registry);
}

void registerAllComponents() {
    // The initialiser of a local static runs once, even if several threads make the first call
    // together: the others wait until it has finished. If it throws, the next call runs it again
    // from the start.
    static const bool done = [] {
        auto& r = tovrel::ComponentRegistry::global();
        tovrel::registerPhysicsComponents(r);
        tovrel::registerRenderComponents(r);
        tovrel::registerInputComponents(r);
        tovrel::registerAudioComponents(r);
        tovrel::registerUiComponents(r);
        tovrel::registerServiceComponents(r);
        registerGameComponents(r);
        return true;
    }();
    (void)done;
}
