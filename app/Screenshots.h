#pragma once
#include <filesystem>
#include <string>

namespace tovrel {

class Engine;

// Developer screenshots: the name is "SomeLevel", the date and time, then ".png"; an existing file is
// never overwritten (a counter is added instead).
std::filesystem::path nextScreenshotPath(const std::filesystem::path& folder);
// Saves the last rendered frame; false (and a log line) when nothing could be read or written.
bool saveScreenshot(Engine& engine, const std::filesystem::path& file);

// A short line at the bottom of the screen, over everything, for a few seconds of real time
// ("Screenshot saved: NAME"). One at a time; a new one replaces the last. Call tick every frame.
class ScreenNotice {
public:
    void show(Engine& engine, const std::string& text, double seconds = 2.5);
    void tick(Engine& engine);
    bool showing() const { return until_ > 0; }

private:
    double until_ = 0;  // real time at which it goes
    std::string scene_;
};

}  // namespace tovrel
