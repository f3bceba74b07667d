#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/levelcheck/Solution.h"

namespace levelcheck {

// The narrowest tap window a numbered level may leave a person, seconds: the campaign tightens in
// steps of ten levels.
float windowFloor(int level);

// The failure rate at sd 100 ms a level of the campaign is meant to have, as fractions: the curve
// rises through bands of five levels, the tutorial asks for no timing at all.
struct DifficultyBand {
    float lowest = 0, highest = 0;
    bool holds(float failure) const { return failure >= lowest - 1e-6f && failure <= highest + 1e-6f; }
};
DifficultyBand bandOf(int level);
// No level may fail this much less often than the one before it.
constexpr float kLargestDip = 0.12f;

// Outside the tutorial: the longest a stored solution may leave the player waiting for the next tap,
// and how long its run may be.
constexpr float kLongestWaitSeconds = 8;
constexpr float kShortestRunSeconds = 15;
constexpr float kLongestRunSeconds = 45;

// A scene of the campaign as the source tree holds it.
struct CampaignLevel {
    int level = 0;
    std::string scene;  // "Level7" or "ZGLevel7"
    bool zeroGravity = false;
    std::string idea;   // the first sentence of the scene file's comment
    std::vector<std::string> pieces;  // the set pieces it uses, by name, in the order first met
};

// The set pieces a scene file uses: the moving pieces and level scripts its objects carry, by the
// name a designer knows them by ("claw", "gears", "conveyor"). Decoration and the components every
// level has are no pieces.
std::vector<std::string> piecesOf(const std::filesystem::path& sceneFile);
// The numbered scenes under content/scenes (level 0 to 29), in level order.
std::vector<CampaignLevel> campaignLevels(const std::filesystem::path& scenesDir);
std::filesystem::path scenesDir();  // content/scenes of the source tree

// No set piece may carry more than this many levels, so each keeps the feel of a new thing.
constexpr int kMostLevelsPerPiece = 2;
// Each set piece that more than kMostLevelsPerPiece levels use, with those levels' scenes in
// level order: "claw: Level6, Level25, Level27".
std::vector<std::string> overusedPieces(const std::vector<CampaignLevel>& levels);

// How hard a stored solution is for a person: each tap counts the more the less room it leaves
// (one over its window in seconds), so four taps with a second each weigh as one with a quarter.
float difficultyOf(const std::vector<TapWindow>& windows);

// Writes the markdown table of every numbered level from the stored solutions in `solutions`.
bool writeLevelTable(const std::filesystem::path& file, const std::filesystem::path& solutions, std::string& error);

}  // namespace levelcheck
