#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/levelcheck/Solution.h"

namespace levelcheck {

// The narrowest tap window a numbered level may leave a person, seconds: the campaign tightens in
// steps of ten levels.
float windowFloor(int level);

// A scene of the campaign as the source tree holds it.
struct CampaignLevel {
    int level = 0;
    std::string scene;  // "Level7" or "ZGLevel7"
    bool zeroGravity = false;
    std::string idea;   // the first sentence of the scene file's comment
};
// The numbered scenes under content/scenes (level 0 to 29), in level order.
std::vector<CampaignLevel> campaignLevels(const std::filesystem::path& scenesDir);
std::filesystem::path scenesDir();  // content/scenes of the source tree

// How hard a stored solution is for a person: each tap counts the more the less room it leaves
// (one over its window in seconds), so four taps with a second each weigh as one with a quarter.
float difficultyOf(const std::vector<TapWindow>& windows);

// Writes the markdown table of every numbered level from the stored solutions in `solutions`.
bool writeLevelTable(const std::filesystem::path& file, const std::filesystem::path& solutions, std::string& error);

}  // namespace levelcheck
