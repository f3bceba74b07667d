#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/assetgen/Clip.h"

namespace tovrel::assetgen {

// Turns clips into file bytes. Both are pure: the same clip gives the same bytes.
namespace encoder {

// 16-bit PCM WAV; samples beyond [-1, 1] are clamped.
std::vector<uint8_t> wav(const Clip& clip);
// Ogg Vorbis at the given VBR quality (-0.1..1). The stream serial is fixed by the caller so
// the output never depends on the clock. Empty on an encoder failure, with the reason in error.
std::vector<uint8_t> oggVorbis(const Clip& clip, float quality, uint32_t serial, const std::string& title,
                               std::string& error);

}  // namespace encoder
}  // namespace tovrel::assetgen
