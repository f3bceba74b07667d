/*
 * Adds the audio component type to the registry handed in.
 */
#include "engine/audio/Register.h"

#include "engine/audio/AudioSource.h"
#include "engine/scene/ComponentRegistry.h"

namespace tovrel {

void registerAudioComponents(ComponentRegistry& registry) { registry.add<AudioSource>(); }

}  // namespace tovrel
