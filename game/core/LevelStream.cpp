/*
 * Restarts the random stream for a level scene, from its level number or its free-play mode.
 */
#include "game/core/LevelStream.h"

#include "engine/math/Random.h"
#include "game/core/LevelCatalogue.h"
#include "game/persistence/SharedState.h"

void startLevelStream(std::string_view sceneName) {
    const LevelCatalogue::Identity id = LevelCatalogue::parseSceneName(sceneName);
    if (id.level) {
        tovrel::Random::startLevel(*id.level);
        return;
    }
    const std::int32_t freePlay = LevelCatalogue::freePlayLevelOfScene(sceneName);
    if (freePlay == LevelCatalogue::NO_LEVEL) {
        tovrel::Random::startLevel(LevelCatalogue::NO_LEVEL);
        return;
    }
    // A free-play level must be negative here: -1 uses slot 0, -3 slot 2. The post-increment
    // passes the count from before this attempt.
    std::uint32_t& attempts = sharedState.freePlayAttempts.at(static_cast<size_t>(-freePlay - 1));
    tovrel::Random::startLevel(freePlay, attempts++);
}
