#include "engine/services/Desktop.h"

#include <dlfcn.h>

#include <filesystem>

#include "engine/services/Log.h"

namespace tovrel::desktop {

namespace {
// Constant-initialised, so a module linked in may provide itself before main().
DesktopLibraries gLibraries;
bool gProvided = false;
bool gTried = false;
std::string gError;

// Beside the binary in the build tree; under the library folder once installed.
bool loadModule() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) {
        gError = "the game's own folder is unknown";
        return false;
    }
    const std::filesystem::path dir = exe.parent_path();
    for (const std::filesystem::path& file : {dir / TOVREL_DESKTOP_MODULE, (dir / TOVREL_DESKTOP_FROM_BINARY).lexically_normal()}) {
        if (!std::filesystem::exists(file, ec)) continue;
        // Loaded for good: its code registers itself and stays in use until the game exits.
        if (dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL)) return gProvided;
        // The loader's own message usually names the file already.
        const char* raw = dlerror();
        const std::string why = raw ? raw : "cannot be loaded";
        gError = why.find(file.string()) == std::string::npos ? file.string() + ": " + why : why;
        return false;
    }
    gError = std::string(TOVREL_DESKTOP_MODULE) + " is neither beside " + exe.string() + " nor in " +
             (dir / TOVREL_DESKTOP_FROM_BINARY).parent_path().lexically_normal().string();
    return false;
}
}  // namespace

void provide(const DesktopLibraries& libraries) {
    gLibraries = libraries;
    gProvided = true;
}

const DesktopLibraries* get() {
    if (gProvided) return &gLibraries;
    if (gTried) return nullptr;
    gTried = true;
    if (loadModule()) return &gLibraries;
    if (gError.empty()) gError = std::string(TOVREL_DESKTOP_MODULE) + " did not register itself";
    log::error("The desktop libraries cannot be loaded (" + gError + "); no window, sound or text");
    return nullptr;
}

const std::string& loadError() { return gError; }

}  // namespace tovrel::desktop
