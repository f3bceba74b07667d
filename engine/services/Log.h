#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tovrel::log {

// Plain text lines to standard error and, once a file is set, to that file.
void info(std::string_view line);
void error(std::string_view line);

// Appends from now on to this file (its folder is created). An empty path closes it. A file that
// reaches the size limit moves aside to "<name>.1" (replacing the one before) and a fresh one
// starts, so hours of play never grow the log past twice the limit.
void setFile(const std::filesystem::path& file);
constexpr std::uintmax_t kDefaultFileLimit = 4u << 20;  // bytes
void setFileLimit(std::uintmax_t bytes);
// Standard error on or off (tests keep it quiet).
void setStderr(bool on);

// Tests: collect every line written from now on.
void startCapture();
std::vector<std::string> stopCapture();

}  // namespace tovrel::log
