#include "app/Screenshots.h"

#include <string>

#include "engine/render/Png.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/Engine.h"
#include "engine/services/LocalTime.h"
#include "engine/services/Log.h"

namespace tovrel {

std::filesystem::path nextScreenshotPath(const std::filesystem::path& folder) {
    const std::string base = "SomeLevel" + localTimestamp("%Y-%m-%d_%H-%M-%S");
    std::filesystem::path p = folder / (base + ".png");
    for (int n = 2; std::filesystem::exists(p); ++n) p = folder / (base + "_" + std::to_string(n) + ".png");
    return p;
}

bool saveScreenshot(Engine& engine, const std::filesystem::path& file) {
    auto* renderer = engine.system<RenderSystem>();
    int w = 0, h = 0;
    std::vector<uint8_t> pixels = renderer ? renderer->readPixels(w, h) : std::vector<uint8_t>{};
    if (pixels.empty() || w <= 0 || h <= 0) {
        log::info("Screenshot skipped: no rendered frame to read");
        return false;
    }
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    if (!savePng(file, w, h, pixels)) {
        log::info("Screenshot could not be written to " + file.string());
        return false;
    }
    log::info("Screenshot saved to " + file.string());
    return true;
}

}  // namespace tovrel
