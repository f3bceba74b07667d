/*
 * Appends level events as JSON lines to one file path shared by the static methods. setFile comes
 * first, since with no path events are dropped and still count as success. Each event opens the
 * file anew, so a changed path takes effect from the next one.
 */
#include "engine/services/Analytics.h"

#include <chrono>
#include <cstdio>
#include <fstream>

#include "engine/services/Log.h"

namespace tovrel {
namespace {
std::filesystem::path gFile;

bool append(const char* event, int level) {
    if (gFile.empty()) return true;
    auto now = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch());
    char line[160];
    // Level 3 gives {"event":"level_start","level":3,"time":...}, the time in seconds with
    // milliseconds as decimals. The event name goes in unescaped, so it must need no JSON
    // escaping.
    std::snprintf(line, sizeof line, "{\"event\":\"%s\",\"level\":%d,\"time\":%.3f}\n", event, level,
                  static_cast<double>(now.count()) / 1000.0);
    std::ofstream out(gFile, std::ios::app);
    if (out) out << line;
    if (!out) {
        log::info(std::string("Analytics event ") + event + " could not be written to " + gFile.string());
        return false;
    }
    return true;
}
}  // namespace

void Analytics::setFile(const std::filesystem::path& file) { gFile = file; }
const std::filesystem::path& Analytics::file() { return gFile; }

std::string Analytics::statusName(Status s) { return s == Status::Available ? "Available" : "Unavailable"; }

Analytics::Status Analytics::checkAndFixDependencies() {
    Status status = Status::Available;
    if (!gFile.empty()) {
        std::error_code ec;
        // The error_code form does not throw; a folder that could not be made shows up when the
        // open fails.
        std::filesystem::create_directories(gFile.parent_path(), ec);
        // Append mode creates a missing file and keeps the lines of an existing one.
        std::ofstream out(gFile, std::ios::app);
        if (!out) status = Status::Unavailable;
    }
    if (status != Status::Available)
        log::error("Could not resolve all analytics dependencies: " + statusName(status));
    return status;
}

bool Analytics::logLevelStart(int level) { return append("level_start", level); }
bool Analytics::logLevelEnd(int level) { return append("level_end", level); }

}  // namespace tovrel
