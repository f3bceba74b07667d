/*
 * Gathers the registration functions of the separate areas into two entry points: one fills
 * whichever registry it is given with the game's types, the other fills the global registry with
 * the engine's types and then the game's.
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
#include "game/core/Register.h"
#include "game/effects/Register.h"
#include "game/flow/Register.h"
#include "game/freeplay/Register.h"
#include "game/levels/Register.h"
#include "game/menu/Register.h"
#include "game/persistence/Register.h"

void registerGameComponents(tovrel::ComponentRegistry& registry) {
    registerPersistenceComponents(registry);
    registerCoreComponents(registry);
    registerFlowComponents(registry);
    registerMenuComponents(registry);
    registerLevelComponents(registry);
    registerFreeplayComponents(registry);
    registerCameraComponents(registry);
    registerEffectsComponents(registry);
}

void registerAllComponents() {
    // The static's initialiser runs on the first call only, and other threads calling meanwhile
    // wait for it, so repeated calls add nothing a second time.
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
