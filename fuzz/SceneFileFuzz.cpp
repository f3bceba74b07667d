// Any bytes as a scene file: parsed, validated and built like shipped content. A content error is
// the expected answer to bad input; anything else (a crash, a sanitizer report) is a bug.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/io/ContentError.h"
#include "engine/io/ContentLibrary.h"
#include "engine/io/SceneLoader.h"
#include "engine/scene/Engine.h"
#include "engine/services/Log.h"
#include "game/Register.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        tovrel::log::setStderr(false);
        registerAllComponents();
        return true;
    }();
    (void)ready;
    static const tovrel::SceneLoader loader(tovrel::ContentLibrary::shipped());
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const tovrel::Json doc = tovrel::ContentLibrary::parse(text, "fuzz.json");
        tovrel::ContentLibrary::checkFormat(doc, "fuzz.json");
        tovrel::SceneDesc desc = loader.parseSceneDocument(doc, "fuzz.json");
        tovrel::Engine engine;
        engine.resetScene("Fuzz");
        loader.build(desc, engine, engine.scene());
        engine.frame(1.0f / 60.0f);
    } catch (const tovrel::ContentError&) {
    }
    return 0;
}
