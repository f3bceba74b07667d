#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/io/CodecRegistry.h"
#include "engine/io/ContentLibrary.h"
#include "engine/scene/ComponentRegistry.h"

namespace tovrel {

class Engine;

struct ContentReport {
    std::vector<std::string> registered;  // scene names now loadable
    std::vector<std::string> errors;      // one line per distinct fault, naming file and JSON pointer
    std::map<std::string, std::string> failed;  // scene name -> why it cannot load
};

// Adds a builder for every valid scene file to engine.scenes(), so canLoadScene(name) means "shipped
// and valid". A scene with a fault is left out; each distinct fault is logged once, naming the
// scenes it keeps out (a broken material is one fault, however many scenes use it). Call it after
// every register*Components function.
ContentReport registerShippedScenes(Engine& engine,
                                    std::shared_ptr<const ContentLibrary> library = ContentLibrary::shipped(),
                                    const ComponentRegistry& components = ComponentRegistry::global(),
                                    const CodecRegistry& codecs = CodecRegistry::global());

// Adds a builder for every scene file to engine.scenes() without reading one, so start-up costs no
// more than listing the folder: canLoadScene(name) means "shipped", and a scene is validated when it
// is loaded, failing with the same fault (file and JSON pointer) while the engine stays where it
// was. Shipped files are still all validated, by checkAllContent and the test suite.
void registerShippedScenesLazily(Engine& engine,
                                 std::shared_ptr<const ContentLibrary> library = ContentLibrary::shipped(),
                                 const ComponentRegistry& components = ComponentRegistry::global(),
                                 const CodecRegistry& codecs = CodecRegistry::global());

// Validates every scene, prefab and material file; returns every error (none when all are valid).
std::vector<std::string> checkAllContent(std::shared_ptr<const ContentLibrary> library = ContentLibrary::shipped(),
                                         const ComponentRegistry& components = ComponentRegistry::global(),
                                         const CodecRegistry& codecs = CodecRegistry::global());
// The first error, or an empty string when every shipped file is valid.
std::string checkContent(std::shared_ptr<const ContentLibrary> library = ContentLibrary::shipped(),
                         const ComponentRegistry& components = ComponentRegistry::global(),
                         const CodecRegistry& codecs = CodecRegistry::global());

}  // namespace tovrel
