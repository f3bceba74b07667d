#pragma once
#include <string_view>

// Reads the running level's number and kind from its scene name into sphereControl::currentLevel
// and sphereControl::noGravity. "ZGLevel12" gives 12 and zero gravity, "Level7" gives 7, a name
// whose number part is longer than two characters ("ZGRiver", "GoodMenu") keeps the number.
void identifyLevelFromSceneName(std::string_view sceneName);
