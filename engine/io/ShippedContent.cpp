/*
 * Turns the library's scene names into builders on the engine's scene registry, and checks content
 * without creating any object. The eager route parses each scene to collect faults and throws the
 * result away; the builder it then adds parses the file again at load time. The lazy route adds
 * the builders straight away. The check functions need no engine: they run the parsers over the
 * files and return the messages.
 */
#include "engine/io/ShippedContent.h"

#include "engine/io/ContentError.h"
#include "engine/io/MaterialFile.h"
#include "engine/io/SceneLoader.h"
#include "engine/scene/Engine.h"
#include "engine/services/Log.h"

namespace tovrel {

ContentReport registerShippedScenes(Engine& engine, std::shared_ptr<const ContentLibrary> library,
                                    const ComponentRegistry& components, const CodecRegistry& codecs) {
    ContentReport report;
    SceneLoader loader(library, components, codecs);
    // Keyed by the full message, so two scenes stopped by the same broken material give one entry
    // in errors and one log line, but two entries in failed.
    std::map<std::string, std::vector<std::string>> scenesByFault;
    for (const std::string& name : library->names(ContentKind::Scene)) {
        try {
            loader.parseScene(name);
        } catch (const SceneLoadError& e) {
            auto& scenes = scenesByFault[e.what()];
            if (scenes.empty()) report.errors.push_back(e.what());
            scenes.push_back(name);
            report.failed[name] = e.what();
            // A builder added earlier under this name goes too, so a scene whose file has since
            // become faulty does not stay loadable.
            engine.scenes().remove(name);
            continue;
        }
        engine.scenes().add(name, loader.builder(name));
        report.registered.push_back(name);
    }
    // Walking report.errors instead of the map logs the faults in the order they were met, not
    // alphabetically.
    for (const std::string& fault : report.errors) {
        const auto& scenes = scenesByFault[fault];
        std::string list;
        for (const auto& n : scenes) list += (list.empty() ? "" : ", ") + n;
        log::error((scenes.size() == 1 ? "Scene " + list + " is not loadable: "
                                       : "Scenes " + list + " are not loadable: ") +
                   fault);
    }
    return report;
}

void registerShippedScenesLazily(Engine& engine, std::shared_ptr<const ContentLibrary> library,
                                 const ComponentRegistry& components, const CodecRegistry& codecs) {
    SceneLoader loader(library, components, codecs);
    for (const std::string& name : library->names(ContentKind::Scene)) engine.scenes().add(name, loader.builder(name));
}

std::vector<std::string> checkAllContent(std::shared_ptr<const ContentLibrary> library,
                                         const ComponentRegistry& components, const CodecRegistry& codecs) {
    std::vector<std::string> errors;
    SceneLoader loader(library, components, codecs);
    // Each file gets its own attempt, so a fault in one does not hide those in later files. Other
    // standard exceptions are recorded here too, whereas registerShippedScenes lets them through.
    auto attempt = [&](auto&& fn) {
        try {
            fn();
        } catch (const SceneLoadError& e) {
            errors.push_back(e.what());
        } catch (const std::exception& e) {
            errors.push_back(std::string("unexpected failure: ") + e.what());
        }
    };
    for (const std::string& name : library->names(ContentKind::Material))
        attempt([&] { checkMaterialFile(*library, name, codecs); });
    for (const std::string& name : library->names(ContentKind::Prefab)) attempt([&] { loader.parsePrefab(name); });
    for (const std::string& name : library->names(ContentKind::Scene)) attempt([&] { loader.parseScene(name); });
    return errors;
}

std::string checkContent(std::shared_ptr<const ContentLibrary> library, const ComponentRegistry& components,
                         const CodecRegistry& codecs) {
    // The whole library is checked before the first message is picked. Materials run first, so
    // their faults come ahead of those of prefabs and scenes.
    auto errors = checkAllContent(std::move(library), components, codecs);
    return errors.empty() ? std::string() : errors.front();
}

}  // namespace tovrel
