/*
 * Names and saves pictures of the last frame, and shows a short timed notice made of ordinary UI
 * objects. ScreenNotice keeps no pointer to those objects: show creates them under a fixed root
 * name and tick looks that name up again, so nothing dangles when a scene load destroys them.
 */
#include "app/Screenshots.h"

#include "engine/scene/Engine.h"
#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiText.h"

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
    // The count starts at 2, so a second picture within the same second ends in "_2" and a third
    // in "_3".
    for (int n = 2; std::filesystem::exists(p); ++n) p = folder / (base + "_" + std::to_string(n) + ".png");
    return p;
}

bool saveScreenshot(Engine& engine, const std::filesystem::path& file) {
    auto* renderer = engine.system<RenderSystem>();
    int w = 0, h = 0;
    // A missing renderer gives no pixels and so ends in the same skip as a failed read.
    std::vector<uint8_t> pixels = renderer ? renderer->readPixels(w, h) : std::vector<uint8_t>{};
    if (pixels.empty() || w <= 0 || h <= 0) {
        log::info("Screenshot skipped: no rendered frame to read");
        return false;
    }
    std::error_code ec;
    // The error code is not examined; savePng's result alone decides whether the save succeeded.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    if (!savePng(file, w, h, pixels)) {
        log::info("Screenshot could not be written to " + file.string());
        return false;
    }
    log::info("Screenshot saved to " + file.string());
    return true;
}

namespace {
constexpr const char* kNoticeName = "ScreenNotice";
}

void ScreenNotice::show(Engine& engine, const std::string& text, double seconds) {
    if (Object* old = engine.findRoot(kNoticeName)) engine.destroy(*old);
    Object& root = engine.createObject(kNoticeName);
    auto& canvas = root.addComponent<UiCanvas>();
    canvas.sortOrder = 1000;
    Object& line = engine.createObject("Text", &root);
    auto& rect = line.addComponent<UiRect>();
    rect.anchorMin = {0.5f, 0};
    rect.anchorMax = {0.5f, 0};
    rect.anchoredPosition = {0, 70};
    rect.sizeDelta = {1400, 70};
    auto& label = line.addComponent<UiText>();
    label.text = text;
    label.fontSize = 34;
    label.bold = true;
    label.color = Color(1, 1, 1, 0.9f);
    label.raycastTarget = false;
    // Shown at real time 10 for 2.5 seconds, the notice goes at the first tick at or after 12.5.
    until_ = engine.time().realTime() + seconds;
    scene_ = engine.activeSceneName();
}

void ScreenNotice::tick(Engine& engine) {
    // Zero marks that no notice is up, as showing also assumes.
    if (until_ <= 0) return;
    // A scene load took it with the old scene.
    if (engine.activeSceneName() != scene_ || engine.time().realTime() >= until_) {
        // The object may already be gone with its scene, so a null result is normal here.
        if (Object* o = engine.findRoot(kNoticeName)) engine.destroy(*o);
        until_ = 0;
    }
}

}  // namespace tovrel
