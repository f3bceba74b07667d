#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tovrel::log {

// Plain text lines. The log file gets every line with a timestamp; standard error gets warnings
// and errors, and information lines too only when verbose (the game's per-frame debug lines
// would drown everything else).
void info(std::string_view line);
void warning(std::string_view line);
void error(std::string_view line);

// Writes out what the file's buffer holds. Information lines are buffered (a warning or an error
// writes everything out at once, and so does a quarter second since the last write-out).
void flush();
// Writes out what the buffer holds once it has waited a quarter second; the main loop calls it
// every frame, so a line logged in a quiet spell reaches the file before a crash can take it.
void flushIfDue();

// Appends from now on to this file (its folder is created). An empty path closes it. When the
// file grows past the cap it is moved to FILE.1 (replacing the older one) and a new one begins.
void setFile(const std::filesystem::path& file);
void setFileLimit(std::uintmax_t bytes);
constexpr std::uintmax_t kDefaultFileLimit = 4u << 20;  // bytes
// Standard error on or off (tests keep it quiet).
void setStderr(bool on);
// Information lines on standard error too.
void setVerbose(bool on);

// Tests: collect every line written from now on (without timestamps).
void startCapture();
std::vector<std::string> stopCapture();

}  // namespace tovrel::log
