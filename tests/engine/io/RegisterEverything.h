#pragma once
// Every component type of the engine and the game in the global registry, as the game starts.
#include "engine/audio/Register.h"
#include "engine/input/Register.h"
#include "engine/physics/Register.h"
#include "engine/render/Register.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/services/Register.h"
#include "engine/ui/Register.h"
#include "game/Register.h"

namespace iotest {

inline void registerEverything() {
    static bool done = [] {
        auto& r = tovrel::ComponentRegistry::global();
        tovrel::registerPhysicsComponents(r);
        tovrel::registerRenderComponents(r);
        tovrel::registerAudioComponents(r);
        tovrel::registerUiComponents(r);
        tovrel::registerServiceComponents(r);
        tovrel::registerInputComponents(r);
        registerGameComponents(r);
        return true;
    }();
    (void)done;
}

}  // namespace iotest
