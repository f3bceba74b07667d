#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/levelcheck/LevelSearch.h"

namespace levelcheck {

// The soft-lock search: runs of a level drawn from families of play a person might fall into
// (random taps, a tap on every frame, each extreme size reached at moments 0.5 s apart, the stored
// solution cut after each of its taps, each stored tap moved by half a second either way). A run
// that neither ends nor waits on a wait the scene declares gets the recovery test: some single tap,
// either side, tried every 0.25 s over the next 8 s, must end it.
struct SoftlockOptions {
    std::string scene;
    std::uint64_t seed = 1;
    int runs = 20;
    float settleSeconds = 30;  // play after a run's last tap before it counts as never ending
    float maxSeconds = 600;    // longest run, game seconds: ten minutes for the endless modes
};

struct SoftlockReport {
    std::string scene;
    int runs = 0;
    int ended = 0;          // the run ended by itself
    int waiting = 0;        // it waits on a declared wait (a zero-gravity start nobody tapped)
    int neverEnded = 0;     // neither ended nor waits: stuck, or still going at the end
    int unrecoverable = 0;  // of those, no single tap ended it
    std::vector<std::string> examples;  // how each unrecoverable run was played
};

SoftlockReport searchSoftlocks(const SoftlockOptions& o);

// The heading of the search's section in docs/levels.md, which the level table keeps.
inline constexpr const char* kSoftlockSection = "## Soft-locks";

// Every scene in a process of its own, `atOnce` side by side; prints one line per scene as it
// finishes and the table of all of them at the end, and with `tableFile` puts their rows into the
// table of its soft-lock section. 0 when no run was unrecoverable.
int runSoftlocks(const std::vector<std::string>& scenes, const SoftlockOptions& o, int atOnce,
                 const std::filesystem::path& tableFile = {});

}  // namespace levelcheck
