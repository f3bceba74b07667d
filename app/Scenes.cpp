/*
 * Connects the shipped content to the program: it registers the scenes with the engine, lists
 * their names for messages and checks the content files.
 */
#include "app/Scenes.h"

#include <iostream>

#include "engine/io/SceneLoader.h"
#include "engine/io/ShippedContent.h"
#include "engine/scene/Engine.h"
#include "game/flow/HintContent.h"

namespace tovrel {

void registerGameScenes(Engine& engine) { registerShippedScenesLazily(engine); }

std::string sceneList(Engine& engine) {
    std::string out;
    for (const auto& n : engine.scenes().names()) out += (out.empty() ? "" : ", ") + n;
    return out.empty() ? "none" : out;
}

int checkShippedContent() {
    // Errors of both checks are gathered before printing, so one run lists them all, and any error
    // makes the result 1.
    auto errors = checkAllContent();
    for (auto& e : checkLevelHints(SceneLoader(ContentLibrary::shipped()))) errors.push_back(std::move(e));
    if (errors.empty()) {
        std::cout << "content: every shipped file is valid\n";
        return 0;
    }
    for (const auto& e : errors) std::cerr << "tovrel: " << e << "\n";
    return 1;
}

}  // namespace tovrel
