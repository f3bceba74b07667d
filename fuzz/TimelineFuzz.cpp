// Any bytes as an input timeline: either a clear error or events that a few frames then play.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/input/ScriptedInput.h"
#include "engine/scene/Engine.h"
#include "engine/services/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        tovrel::log::setStderr(false);
        return true;
    }();
    (void)quiet;
    std::string error;
    std::optional<tovrel::Vec2> screen;
    auto events = tovrel::ScriptedInput::parseText(std::string(reinterpret_cast<const char*>(data), size), "fuzz.json",
                                                   error, &screen);
    if (!events) return 0;
    tovrel::Engine engine;
    auto& input = engine.addSystem(std::make_unique<tovrel::ScriptedInput>());
    engine.aliasSystem<tovrel::Input>(input);
    input.addEvents(std::move(*events));
    for (int i = 0; i < 8; ++i) engine.frame(0.25f);
    return 0;
}
