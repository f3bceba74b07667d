/*
 * Checks the hints of the numbered level scenes and returns one message per problem, or an empty
 * list when there is none. Each scene is parsed and its object trees are searched by collect,
 * which records every hint handler with the path of its object. Handlers are counted scene by
 * scene, while scenesOfText gathers the scenes of each text across the whole loop, so shared texts
 * can be reported only after the last scene is read.
 */
#include "game/flow/HintContent.h"

#include <map>

#include "engine/io/SceneLoader.h"
#include "game/core/LevelCatalogue.h"
#include "game/flow/HintHandler.h"

namespace {

struct Found {
    std::string object;
    std::string hint;
};

void collect(const tovrel::NodeDesc& node, const std::string& path, std::vector<Found>& out) {
    const std::string here = path.empty() ? node.name : path + "/" + node.name;
    for (const auto& c : node.components)
        if (auto* h = dynamic_cast<const HintHandler*>(c.component.get())) out.push_back({here, h->hint});
    for (const auto& child : node.children) collect(*child, here, out);
}

}  // namespace

std::vector<std::string> checkLevelHints(const tovrel::SceneLoader& loader) {
    std::vector<std::string> errors;
    std::map<std::string, std::vector<std::string>> scenesOfText;
    for (const std::string& name : loader.library().names(tovrel::ContentKind::Scene)) {
        const auto id = LevelCatalogue::parseSceneName(name);
        // The name must come out the same when rebuilt from its parsed level and kind; other
        // spellings are passed over.
        if (!id.level || LevelCatalogue::numberedSceneName(*id.level, id.kind) != name) continue;
        std::vector<Found> hints;
        try {
            const tovrel::SceneDesc desc = loader.parseScene(name);
            for (const auto& root : desc.roots) collect(*root, "", hints);
        } catch (const std::exception&) {
            continue;  // the scene check itself reports it
        }
        const std::string file = loader.library().displayPath(tovrel::ContentKind::Scene, name);
        if (hints.size() > 1) {
            std::string where;
            for (const auto& h : hints) where += (where.empty() ? "" : ", ") + h.object;
            errors.push_back(file + ": a level has one hint handler; this one has " + std::to_string(hints.size()) +
                             " (" + where + ")");
        }
        for (const auto& h : hints) {
            auto& scenes = scenesOfText[h.hint];
            // Scenes are handled one after another, so comparing with the last entry is enough to
            // list a scene once even if two of its handlers share a text.
            if (scenes.empty() || scenes.back() != name) scenes.push_back(name);
        }
    }
    for (const auto& [text, scenes] : scenesOfText) {
        if (scenes.size() < 2 || text.empty()) continue;
        std::string list;
        // The first scene met counts as the text's owner and the rest as copies: Level3, Level5
        // and Level9, met in that order, give "Level5, Level9 carry Level3's hint".
        for (size_t i = 1; i < scenes.size(); ++i) list += (list.empty() ? "" : ", ") + scenes[i];
        errors.push_back(list + (scenes.size() > 2 ? " carry " : " carries ") + scenes.front() +
                         "'s hint \"" + text + "\"; each level's hint is written for that level");
    }
    return errors;
}
