#pragma once
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/backends/Backends.h"
#include "engine/render/Window.h"
#include "engine/scene/Engine.h"

namespace tovrel::test {

// The windowed backends with an empty scripted timeline instead of the devices: the windows of
// parallel tests take the focus from one another, and a level pauses when its window loses focus.
// False, with `error` set, when the renderer cannot start.
inline bool installWindowedWithoutInput(Engine& engine, Window& window, std::string& error, const std::string& tag) {
    const auto noInput =
        std::filesystem::temp_directory_path() / ("tovrel-" + tag + "-" + std::to_string(::getpid()) + ".json");
    { std::ofstream(noInput) << R"({"version": 1, "events": []})"; }
    const bool installed = installWindowedBackends(engine, window, error, noInput.string());
    std::filesystem::remove(noInput);
    return installed;
}

}  // namespace tovrel::test
