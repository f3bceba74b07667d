#pragma once
#include "tools/assetgen/Clip.h"

namespace tovrel::assetgen {

// The sphere's four effect clips, mono.
namespace effects {

inline constexpr int kSampleRate = 44100;
// The loudest an effect peaks: played at the default effects volume (0.8) it stays more than 1 dB
// under the quietest song's peak at the default music volume (0.6), so effects sit in the mix
// instead of on top of it.
inline constexpr float kEffectPeak = 0.42f;

// A light knock: plays on every bump, so it is short and quiet.
Clip hit();
// A hard crash: low thump, crunch and a short room tail.
Clip hardImpact();
// A size step begins: a round upward "bloop", soft enough to hear on every tap.
Clip sizeChange();
// A size step refused at the largest or smallest size: two soft low buzzes.
Clip refused();

// The screens' sounds.
// A button press: a short soft tick.
Clip button();
// A level completed: three notes rising, bright and round.
Clip completed();
// A level failed: two notes falling, muted.
Clip failed();
// A new best: a quick sparkle of five rising notes.
Clip newBest();
// A par medal: a small bell.
Clip medal();

}  // namespace effects
}  // namespace tovrel::assetgen
