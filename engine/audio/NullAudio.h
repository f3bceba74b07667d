#pragma once
#include "engine/audio/AudioSystem.h"

namespace tovrel {

// Silent audio for headless runs and tests: sources play, pause and end by their clip's length
// in real time, deterministically.
class NullAudio : public AudioSystem {};

}  // namespace tovrel
