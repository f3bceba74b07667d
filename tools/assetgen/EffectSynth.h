#pragma once
#include "tools/assetgen/Clip.h"

namespace tovrel::assetgen {

// The sphere's four effect clips, mono.
namespace effects {

inline constexpr int kSampleRate = 44100;

// A light knock: plays on every bump, so it is short and quiet.
Clip hit();
// A hard crash: low thump, crunch and a short room tail.
Clip hardImpact();
// A size step begins: a round upward "bloop", soft enough to hear on every tap.
Clip sizeChange();
// A size step refused at the largest or smallest size: two soft low buzzes.
Clip refused();

}  // namespace effects
}  // namespace tovrel::assetgen
