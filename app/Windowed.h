#pragma once
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "app/Options.h"

// The windowed run lives in the desktop module (app/Windowed.cpp), with the libraries it needs;
// the headless run and what both share stay in the binary (app/App.cpp).

namespace tovrel {

class Engine;

// The fixed frame of headless and screenshot runs, in seconds.
constexpr float kHeadlessFrame = 1.0f / 60.0f;

// The outcome line of a run of `scene` that played `frames` frames.
nlohmann::json outcomeJson(const std::string& scene, uint64_t frames);
// Registers the shipped scenes and opens the first one with its music; an exit code on failure.
int enterFirstScene(Engine& engine, const std::string& scene);

// Plays in a window; the exit code.
int runWindowed(const AppOptions& o);
using WindowedRun = int (*)(const AppOptions&);
// Called by the desktop module as it is loaded.
void provideWindowedRun(WindowedRun run);

}  // namespace tovrel
