#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/scene/Component.h"

// The end-of-level summary screen, and the names and titles of levels.
class GameSummary : public tovrel::Component {
    TOVREL_COMPONENT(GameSummary)
public:
    // Level number of a name that is not a free-play scene.
    static constexpr std::int32_t NO_LEVEL = INT32_MIN;

    // Free-play scene name to level number ("Wave" -1 ... "ZGRiver" -5), case-sensitive;
    // NO_LEVEL for any other name.
    static std::int32_t mapInfNameToLevel(std::string_view name);
    // Free-play level number to scene name; "Error" for every other number.
    static std::string mapInfLevelToSceneName(std::int32_t level);
    // "ZGTunnel" -> "TUNNEL", "Bars" -> "BARS"; names of two characters or fewer give "".
    static std::string mapSceneNameToHumanReadableName(std::string_view sceneName);
    // The title shown for a level: "LEVEL 1" for level 0, "SWARM FREE PLAY" for -3.
    std::string getLevelName(std::int32_t level) const;
    // Both this level and the next exist as scenes of the same kind.
    bool nextLevelIsSameKind(std::int32_t currentLevel) const;

    // Interim form: records what the level's end hands over and switches input off, as the
    // finished screen will; the screen itself comes later.
    void showSummary(std::int32_t level, bool completed, float score, bool scoreIsTime);
    struct SummaryCall {
        std::int32_t level = 0;
        bool completed = false;
        float score = 0.0f;
        bool scoreIsTime = false;
    };
    SummaryCall lastCall;
    int summaryCalls = 0;
};
