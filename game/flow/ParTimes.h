#pragma once
#include <cstdint>
#include <optional>
#include <string>

// The par time of each numbered level: the time its stored solution took, with a margin, as the
// level checker writes it beside the solution (content/solutions/outcomes/SCENE.json, "parTime").
// Beating it earns the level's medal.
class ParTimes {
public:
    // The par of numbered level `level`, seconds; nothing for a free-play level, a level without a
    // scene or a scene without a readable par.
    static std::optional<float> forLevel(std::int32_t level);
    // The par stored for a numbered scene ("Level7", "ZGLevel12"); nothing for any other name.
    static std::optional<float> forScene(const std::string& sceneName);
    // A completed time at or under the level's par.
    static bool earnsMedal(std::int32_t level, float time);
    // The level's stored best earns its medal.
    static bool hasMedal(std::int32_t level);
    // Forgets what was read (tests that point the content folder elsewhere).
    static void clearCache();
};
