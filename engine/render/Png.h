#pragma once
#include <cstdint>
#include <filesystem>
#include <vector>

namespace tovrel {

// Writes RGBA8 rows from the top as a PNG; false (and a log line) when it cannot be written.
bool savePng(const std::filesystem::path& path, int width, int height, const std::vector<uint8_t>& rgba);
bool savePng(const std::filesystem::path& path, int width, int height, const uint8_t* rgba);

}  // namespace tovrel
