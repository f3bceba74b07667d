#include "game/core/LevelIdentity.h"

#include <charconv>
#include <cstdint>

#include "game/core/sphereControl.h"

void identifyLevelFromSceneName(std::string_view name) {
    bool zeroGravity = false;
    std::string_view remainder = name;
    if (name.starts_with("ZG")) {
        zeroGravity = true;
        if (name.size() >= 7 && name.substr(2, 5) == "Level") remainder = name.substr(7);
    } else if (name.size() >= 6 && name.starts_with("Level")) {
        remainder = name.substr(5);
    }
    // Numbered levels have at most two digits; anything else that is not a number keeps the level.
    if (!remainder.empty() && remainder.size() <= 2) {
        std::int32_t level = 0;
        auto [end, ec] = std::from_chars(remainder.data(), remainder.data() + remainder.size(), level);
        if (ec == std::errc() && end == remainder.data() + remainder.size()) sphereControl::currentLevel = level;
    }
    sphereControl::noGravity = zeroGravity;
}
