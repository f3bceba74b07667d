/*
 * Fills an engine with the systems for a run without a window and returns references for scripts
 * and tests to drive. The engine takes ownership, so the references must not outlive it. Order
 * matters, since the UI has to come before the renderer.
 */
#include "engine/backends/Backends.h"

#include "engine/audio/NullAudio.h"
#include "engine/input/ScriptedInput.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/NullRenderer.h"
#include "engine/scene/Engine.h"
#include "engine/ui/UiSystem.h"

namespace tovrel {

HeadlessSystems installHeadlessBackends(Engine& engine, const HeadlessOptions& o) {
    auto& input = engine.addSystem(std::make_unique<ScriptedInput>(o.screenWidth, o.screenHeight));
    engine.aliasSystem<Input>(input);
    PhysicsWorld* physics = o.physics ? &engine.addSystem(std::make_unique<PhysicsWorld>()) : nullptr;
    auto& audio = engine.addSystem(std::make_unique<NullAudio>());
    // AudioSource looks the system up by this base type.
    engine.aliasSystem<AudioSystem>(audio);
    // The UI submits its overlay before the renderer draws, so it comes first.
    auto& ui = engine.addSystem(std::make_unique<UiSystem>());
    auto& renderer = engine.addSystem(std::make_unique<NullRenderer>());
    renderer.setViewportSize(o.screenWidth, o.screenHeight);
    engine.aliasSystem<RenderSystem>(renderer);
    return {input, physics, audio, ui, renderer};
}

}  // namespace tovrel
