#pragma once

namespace tovrel {
class Input;
}

// The keys and controller buttons of a level, in one place so the sphere, the HUD, the summary
// and the help text agree. Each reads true in the frame the key or button goes down.
namespace controls {

// Up, a right shoulder button or the right face button (B).
bool growPressed(const tovrel::Input& input);
// Down, a left shoulder button or the left face button (X).
bool shrinkPressed(const tovrel::Input& input);
// Escape or Start: pause, or continue when paused.
bool pausePressed(const tovrel::Input& input);
// R or Back: play the level again from its start.
bool restartPressed(const tovrel::Input& input);
// Return, space or the A button: the main button of the screen shown.
bool confirmPressed(const tovrel::Input& input);

}  // namespace controls
