#include "engine/services/Paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace tovrel::paths {
namespace {
std::filesystem::path gDataDir;
std::filesystem::path gContentDir;

std::filesystem::path fromEnv(const char* var) {
    const char* v = std::getenv(var);
    return v && *v ? std::filesystem::path(v) : std::filesystem::path();
}

// With no home, the data goes to a folder of this user's own in the shared temporary folder: made
// 0700, and used only when it is a real folder (not a link) owned by this user and closed to others,
// so nobody can plant links to their files in it. Empty when that cannot be had.
std::filesystem::path privateTempFolder() {
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::temp_directory_path(ec) / ("tovrel-" + std::to_string(::getuid()));
    if (ec) return {};
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
    struct stat st{};
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0)
        return {};
    return dir;
}
}  // namespace

std::filesystem::path dataDir() {
    if (gDataDir.empty()) {
        // The base-directory rule: a relative XDG_DATA_HOME is invalid and ignored.
        std::filesystem::path base = fromEnv("XDG_DATA_HOME");
        if (!base.is_absolute()) base.clear();
        std::filesystem::path home = fromEnv("HOME");
        if (!base.empty())
            gDataDir = base / "tovrel";
        else if (!home.empty())
            gDataDir = home / ".local" / "share" / "tovrel";
        else
            gDataDir = privateTempFolder();
        if (gDataDir.empty()) return {};
    }
    return gDataDir;
}

void setDataDir(const std::filesystem::path& dir) { gDataDir = dir; }

void setContentDir(const std::filesystem::path& dir) { gContentDir = dir; }

std::filesystem::path installedContentDir() {
    // Asked for every clip and content look-up: the binary does not move while it runs.
    static const std::filesystem::path found = [] {
        std::error_code ec;
        const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (ec || exe.empty()) return std::filesystem::path();
        // Where `cmake --install` puts the content, relative to the binary's folder.
        const std::filesystem::path dir = (exe.parent_path() / TOVREL_CONTENT_FROM_BINARY).lexically_normal();
        return std::filesystem::is_directory(dir / "scenes", ec) ? dir : std::filesystem::path();
    }();
    return found;
}

std::filesystem::path contentDir() {
    if (!gContentDir.empty()) return gContentDir;
    if (auto env = fromEnv("TOVREL_CONTENT_DIR"); !env.empty()) return env;
    if (auto installed = installedContentDir(); !installed.empty()) return installed;
    return std::filesystem::path(TOVREL_SOURCE_DIR) / "content";
}

std::filesystem::path generatedDir() {
    if (auto env = fromEnv("TOVREL_GENERATED_DIR"); !env.empty()) return env;
    std::error_code ec;
    if (!gContentDir.empty() && std::filesystem::is_directory(gContentDir / "audio", ec)) return gContentDir;
    if (auto installed = installedContentDir(); !installed.empty()) return installed;
    return std::filesystem::path(TOVREL_BUILD_DIR) / "content";
}

}  // namespace tovrel::paths
