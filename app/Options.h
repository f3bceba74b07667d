#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace tovrel {

struct AppOptions {
    bool headless = false;
    std::string scene;  // empty: the game's first scene
    int frames = 0;     // 0: no limit (headless runs default to 3600)
    uint64_t seed = 1;
    std::string dataDir;
    std::string contentDir;  // empty: found from the install prefix or the source tree
    std::string inputFile;
    std::string recordFile;  // where a windowed run writes its input timeline
    bool seedGiven = false;  // --seed was on the command line (else a recording's seed is used)
    std::string screenshotFile;
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    bool flyCamera = false;  // the level builder's free camera in every scene
    bool checkContent = false;
    bool verbose = false;  // information lines of the log on standard error too
};

// Fills `out` from the command line. Returns an exit code when the program should stop now
// (help, version, or an error already printed), nothing when it should run.
std::optional<int> parseOptions(int argc, char** argv, AppOptions& out);

// Why a folder may not hold the game's data (it is, after links, the root or inside the
// system's own files: /etc, /usr, /proc ...), or nothing when it may.
std::optional<std::string> unfitDataFolder(const std::string& folder);

}  // namespace tovrel
