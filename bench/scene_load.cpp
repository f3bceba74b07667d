// Time to parse and build each shipped scene, as a level switch pays it.
#include <benchmark/benchmark.h>

#include "engine/audio/Register.h"
#include "engine/input/Register.h"
#include "engine/io/ContentLibrary.h"
#include "engine/io/SceneLoader.h"
#include "engine/io/ShippedContent.h"
#include "engine/physics/Register.h"
#include "engine/render/Register.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Engine.h"
#include "engine/services/Log.h"
#include "engine/services/Register.h"
#include "engine/ui/Register.h"
#include "game/Register.h"

namespace {

using namespace tovrel;

// Engine and scene registration stay outside the timed loop. From the second iteration on, the
// load runs in an engine that already holds a scene, as it does when a level is switched.
void loadScene(benchmark::State& state, const std::string& name) {
    Engine engine;
    registerShippedScenes(engine);
    for (auto _ : state) {
        if (!engine.loadSceneNow(name)) {
            state.SkipWithError(("cannot load " + name).c_str());
            break;
        }
        benchmark::DoNotOptimize(engine.scene().roots().size());
    }
}

// Stops at the scene description: no engine takes part and no objects are built.
void parseOnly(benchmark::State& state, const std::string& name) {
    SceneLoader loader(ContentLibrary::shipped());
    for (auto _ : state) {
        SceneDesc desc = loader.parseScene(name);
        benchmark::DoNotOptimize(desc.roots.size());
    }
}

// Fills the global registry with the components of the engine's modules and of the game; this has
// to happen before the first scene is built from them.
void registerEverything() {
    auto& r = ComponentRegistry::global();
    registerPhysicsComponents(r);
    registerRenderComponents(r);
    registerAudioComponents(r);
    registerUiComponents(r);
    registerServiceComponents(r);
    registerInputComponents(r);
    registerGameComponents(r);
}

// The initialiser runs before main, so the benchmarks exist by the time the library looks for
// them. The scene names are known only at run time, hence a loop instead of the BENCHMARK macro;
// each scene gets a pair such as load/GoodMenu and parse/GoodMenu. The stored 0 has no meaning.
const int kRegistered = [] {
    log::setStderr(false);
    registerEverything();
    for (const std::string& name : ContentLibrary::shipped()->names(ContentKind::Scene)) {
        // Repetitions report the median of the runs among their aggregates.
        benchmark::RegisterBenchmark(("load/" + name).c_str(), loadScene, name)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("parse/" + name).c_str(), parseOnly, name)->Unit(benchmark::kMicrosecond);
    }
    return 0;
}();

}  // namespace
