#pragma once
#include <filesystem>

namespace tovrel {

class Engine;

// Developer screenshots: the name is "SomeLevel", the date and time, then ".png"; an existing file is
// never overwritten (a counter is added instead).
std::filesystem::path nextScreenshotPath(const std::filesystem::path& folder);
// Saves the last rendered frame; false (and a log line) when nothing could be read or written.
bool saveScreenshot(Engine& engine, const std::filesystem::path& file);

}  // namespace tovrel
