#include "engine/services/Paths.h"

#include <cstdlib>

namespace tovrel::paths {
namespace {
std::filesystem::path gDataDir;

std::filesystem::path fromEnv(const char* var) {
    const char* v = std::getenv(var);
    return v && *v ? std::filesystem::path(v) : std::filesystem::path();
}
}  // namespace

std::filesystem::path dataDir() {
    if (gDataDir.empty()) {
        std::filesystem::path base = fromEnv("XDG_DATA_HOME");
        if (base.empty()) {
            std::filesystem::path home = fromEnv("HOME");
            base = home.empty() ? std::filesystem::temp_directory_path() : home / ".local" / "share";
        }
        gDataDir = base / "tovrel";
    }
    std::error_code ec;
    std::filesystem::create_directories(gDataDir, ec);
    return gDataDir;
}

void setDataDir(const std::filesystem::path& dir) { gDataDir = dir; }

std::filesystem::path contentDir() {
    auto env = fromEnv("TOVREL_CONTENT_DIR");
    return env.empty() ? std::filesystem::path(TOVREL_SOURCE_DIR) / "content" : env;
}

std::filesystem::path generatedDir() {
    auto env = fromEnv("TOVREL_GENERATED_DIR");
    return env.empty() ? std::filesystem::path(TOVREL_BUILD_DIR) / "content" : env;
}

}  // namespace tovrel::paths
