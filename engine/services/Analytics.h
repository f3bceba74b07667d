#pragma once
#include <filesystem>
#include <string>

namespace tovrel {

// The analytics sink: level-start and level-end events appended as JSON lines to a local file.
// A failed write is logged and never reaches the caller.
class Analytics {
public:
    enum class Status { Available, Unavailable };

    // Where events go from now on; an empty path turns events off.
    static void setFile(const std::filesystem::path& file);
    static const std::filesystem::path& file();

    // The start-up check: the file can be opened for appending. Logs one error line otherwise.
    static Status checkAndFixDependencies();

    // Both return false (after one log line) when the event could not be written.
    static bool logLevelStart(int level);
    static bool logLevelEnd(int level);

    static std::string statusName(Status s);
};

}  // namespace tovrel
