#pragma once

namespace tovrel {
class ComponentRegistry;
}

// Every component type of game/effects: mesh deformers and effector settings.
void registerEffectsComponents(tovrel::ComponentRegistry& registry);
// The scene-file names of Axis ("X", "Y", "Z"), shared with free play's wave.
void registerAxisCodec();
