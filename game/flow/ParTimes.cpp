/*
 * Looks up the par time of a level and judges times against it. A level number is turned into its
 * scene name, which forScene checks before readPar opens the matching JSON file; the result then
 * stays in the cache. Medals build on that lookup, with the player's best time taken from Saver.
 */
#include "game/flow/ParTimes.h"

#include <cmath>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/services/Log.h"
#include "engine/services/Paths.h"
#include "game/core/LevelCatalogue.h"
#include "game/persistence/Saver.h"

namespace {

// Shipped content does not change while the game runs: each file is read once.
std::map<std::string, std::optional<float>>& cache() {
    static std::map<std::string, std::optional<float>> c;
    return c;
}

std::optional<float> readPar(const std::string& sceneName) {
    const auto file = tovrel::paths::contentDir() / "solutions" / "outcomes" / (sceneName + ".json");
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    // With exceptions turned off, malformed JSON comes back as a discarded value, which the next
    // test catches.
    nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("parTime") || !doc["parTime"].is_number()) {
        tovrel::log::info("The par time of " + sceneName + " cannot be read");
        return std::nullopt;
    }
    const float par = doc["parTime"].get<float>();
    if (!std::isfinite(par) || par <= 0) return std::nullopt;
    return par;
}

}  // namespace

std::optional<float> ParTimes::forScene(const std::string& sceneName) {
    // Only a numbered scene's own name becomes part of a path.
    const auto identity = LevelCatalogue::parseSceneName(sceneName);
    if (!identity.level || !LevelCatalogue::inCampaign(*identity.level) ||
        LevelCatalogue::numberedSceneName(*identity.level, identity.kind) != sceneName)
        return std::nullopt;
    auto& c = cache();
    auto it = c.find(sceneName);
    // A missing or unusable par is stored too, as an empty value, so its file is not tried again
    // until clearCache.
    if (it == c.end()) it = c.emplace(sceneName, readPar(sceneName)).first;
    return it->second;
}

std::optional<float> ParTimes::forLevel(std::int32_t level) {
    if (!LevelCatalogue::inCampaign(level)) return std::nullopt;
    const auto scene = LevelCatalogue::sceneOfLevel(level);
    return scene ? forScene(*scene) : std::nullopt;
}

bool ParTimes::earnsMedal(std::int32_t level, float time) {
    const auto par = forLevel(level);
    // A time equal to the par still earns the medal: with a par of 42.5, 42.5 does and 42.6 does
    // not. A time of zero or less never does.
    return par && time > 0 && time <= *par;
}

bool ParTimes::hasMedal(std::int32_t level) {
    return Saver::levelIsCompleted(level) && earnsMedal(level, Saver::getBestTimeForLevel(level));
}

void ParTimes::clearCache() { cache().clear(); }
