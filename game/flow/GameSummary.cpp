#include "game/flow/GameSummary.h"

#include <array>
#include <cctype>
#include <utility>

#include "engine/scene/Engine.h"
#include "game/core/sphereControl.h"

namespace {

constexpr std::array<std::pair<std::int32_t, const char*>, 5> kFreePlayScenes{{
    {-1, "Wave"},
    {-2, "Bars"},
    {-3, "ZGSwarm"},
    {-4, "ZGTunnel"},
    {-5, "ZGRiver"},
}};

bool sceneExists(const std::string& name) {
    return tovrel::Engine::hasCurrent() && tovrel::Engine::current().canLoadScene(name);
}

}  // namespace

std::int32_t GameSummary::mapInfNameToLevel(std::string_view name) {
    for (auto& [level, scene] : kFreePlayScenes)
        if (name == scene) return level;
    return NO_LEVEL;
}

std::string GameSummary::mapInfLevelToSceneName(std::int32_t level) {
    for (auto& [l, scene] : kFreePlayScenes)
        if (l == level) return scene;
    return "Error";
}

std::string GameSummary::mapSceneNameToHumanReadableName(std::string_view sceneName) {
    if (sceneName.size() <= 2) return "";
    std::string_view rest = sceneName.starts_with("ZG") ? sceneName.substr(2) : sceneName;
    std::string out(rest);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string GameSummary::getLevelName(std::int32_t level) const {
    // 64-bit so that the largest level number still gets a title instead of overflowing.
    if (level >= 0) return "LEVEL " + std::to_string(static_cast<std::int64_t>(level) + 1);
    if (level == NO_LEVEL) return "LEVEL";
    return mapSceneNameToHumanReadableName(mapInfLevelToSceneName(level)) + " FREE PLAY";
}

bool GameSummary::nextLevelIsSameKind(std::int32_t currentLevel) const {
    const std::string n = std::to_string(currentLevel);
    const std::string next = std::to_string(static_cast<std::int64_t>(currentLevel) + 1);
    return (sceneExists("Level" + n) && sceneExists("Level" + next)) ||
           (sceneExists("ZGLevel" + n) && sceneExists("ZGLevel" + next));
}

void GameSummary::showSummary(std::int32_t level, bool completed, float score, bool scoreIsTime) {
    sphereControl::ignoreInput = true;
    lastCall = {level, completed, score, scoreIsTime};
    ++summaryCalls;
}
