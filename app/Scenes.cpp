/*
 * Links the program to its shipped content: it registers the scenes with an engine, lists their
 * names for messages, and turns the result of a full content check into printed text and an exit
 * code.
 */
#include "app/Scenes.h"

#include <iostream>

#include "engine/io/ShippedContent.h"
#include "engine/scene/Engine.h"

namespace tovrel {

void registerGameScenes(Engine& engine) { registerShippedScenesLazily(engine); }

std::string sceneList(Engine& engine) {
    std::string out;
    for (const auto& n : engine.scenes().names()) out += (out.empty() ? "" : ", ") + n;
    return out.empty() ? "none" : out;
}

int checkShippedContent() {
    auto errors = checkAllContent();
    if (errors.empty()) {
        std::cout << "content: every shipped file is valid\n";
        return 0;
    }
    std::cerr << "tovrel: " << errors.front() << "\n";
    return 1;
}

}  // namespace tovrel
