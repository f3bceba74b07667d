#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "game/persistence/LevelStats.h"

// Every rule that ties level numbers to scene names: the numbered scenes "Level" + n and
// "ZGLevel" + n, the five free-play scenes, the menu, titles, level ids, the next level, a
// scene's kind and the music that kind plays. Stateless; which numbered scenes exist is asked of
// the engine (or of whatever the caller hands in).
class LevelCatalogue {
public:
    // The level number of a name that is not a free-play scene.
    static constexpr std::int32_t NO_LEVEL = INT32_MIN;
    // Numbered levels run from 0 to NUMBERED_LEVELS - 1; level 0 is the tutorial.
    static constexpr std::int32_t NUMBERED_LEVELS = 30;
    static constexpr std::int32_t TUTORIAL_LEVEL = 0;
    static constexpr const char* MENU_SCENE = "GoodMenu";
    // The level number while the menu runs (it shares it with Bars, which is why the number alone
    // never tells a scene).
    static constexpr std::int32_t MENU_LEVEL = -2;
    static constexpr std::string_view NORMAL_PREFIX = "Level";
    static constexpr std::string_view ZERO_GRAVITY_PREFIX = "ZGLevel";
    // Any scene whose name starts with it is zero-gravity.
    static constexpr std::string_view ZERO_GRAVITY_MARK = "ZG";
    // What mapInfLevelToSceneName gives for a number outside the free-play table.
    static constexpr const char* UNKNOWN_SCENE = "Error";

    enum class Kind { Normal, ZeroGravity };
    // What the music player starts when a scene of this sort begins.
    enum class Music { Menu, Levels, ZGLevels, FreePlay, ZGFreePlay };

    struct FreePlayLevel {
        std::int32_t level;
        const char* scene;
    };
    // -1 "Wave", -2 "Bars", -3 "ZGSwarm", -4 "ZGTunnel", -5 "ZGRiver".
    static const std::array<FreePlayLevel, 5>& freePlayLevels();

    // What a scene's name says about the level it runs: its kind always, its number only for a
    // numbered scene ("Level7", "ZGLevel12"); a number part longer than two characters says none.
    struct Identity {
        Kind kind = Kind::Normal;
        std::optional<std::int32_t> level;
    };
    static Identity parseSceneName(std::string_view sceneName);
    static Kind kindOfScene(std::string_view sceneName);
    static bool isZeroGravityScene(std::string_view sceneName) { return kindOfScene(sceneName) == Kind::ZeroGravity; }

    static bool isNumberedLevel(std::int32_t level) { return ::isNumberedLevel(level); }
    static bool isFreePlayLevel(std::int32_t level) { return !::isNumberedLevel(level); }
    // A numbered level the campaign has a scene number for: 0 to NUMBERED_LEVELS - 1.
    static bool inCampaign(std::int32_t level) { return isNumberedLevel(level) && level < NUMBERED_LEVELS; }
    static bool isLastLevel(std::int32_t level) { return level == NUMBERED_LEVELS - 1; }
    // The 1-based id the selector shows and loads.
    static std::int64_t levelId(std::int32_t level) { return static_cast<std::int64_t>(level) + 1; }
    static std::int64_t levelOfId(std::int32_t id) { return static_cast<std::int64_t>(id) - 1; }
    // The id of the level after `level`; nothing when no 32-bit id is left for it.
    static std::optional<std::int32_t> nextLevelId(std::int32_t level);

    // "Level" + n or "ZGLevel" + n.
    static std::string numberedSceneName(std::int64_t level, Kind kind);
    // Free-play scene name to level number, exact and case-sensitive; NO_LEVEL otherwise.
    static std::int32_t freePlayLevelOfScene(std::string_view sceneName);
    // Free-play level number to scene name; UNKNOWN_SCENE otherwise.
    static std::string freePlaySceneName(std::int32_t level);
    // "ZGTunnel" -> "TUNNEL", "Bars" -> "BARS"; names of two characters or fewer give "".
    static std::string readableName(std::string_view sceneName);
    // "LEVEL 1" for level 0, "LEVEL" for NO_LEVEL, "SWARM FREE PLAY" for -3.
    static std::string title(std::int32_t level);

    // Whether a scene of a name can be loaded.
    using SceneExists = std::function<bool(const std::string&)>;
    // Asks the running engine; no engine, no scenes.
    static bool engineHasScene(const std::string& sceneName);
    // The scene of numbered level `level`: "Level" + n when it exists, else "ZGLevel" + n.
    static std::optional<std::string> sceneOfLevel(std::int64_t level, const SceneExists& exists = engineHasScene);
    // "Level" + n and "Level" + (n + 1) both exist, or "ZGLevel" + n and "ZGLevel" + (n + 1).
    static bool nextLevelIsSameKind(std::int32_t level, const SceneExists& exists = engineHasScene);

    static Music musicOfScene(std::string_view sceneName);

    // The campaign in five chapters of six numbered levels; each has a name (the selector's page
    // label) and its own world to look at.
    static constexpr std::int32_t LEVELS_PER_CHAPTER = 6;
    struct Chapter {
        const char* name;
        std::int32_t firstLevel;
        std::int32_t lastLevel;
    };
    static const std::array<Chapter, 5>& chapters();
    // 0 to 4 for a numbered level, nothing for free play, the menu or NO_LEVEL.
    static std::optional<std::int32_t> chapterOf(std::int32_t level);
};

// Reads the running level's number and kind from its scene name into sphereControl::currentLevel
// and sphereControl::noGravity; a name without a number keeps the number.
void identifyLevelFromSceneName(std::string_view sceneName);
