#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tovrel::log {

// Plain text lines to standard error and, once a file is set, to that file.
void info(std::string_view line);
void error(std::string_view line);

// Appends from now on to this file (its folder is created). An empty path closes it.
void setFile(const std::filesystem::path& file);
// Standard error on or off (tests keep it quiet).
void setStderr(bool on);

// Tests: collect every line written from now on.
void startCapture();
std::vector<std::string> stopCapture();

}  // namespace tovrel::log
