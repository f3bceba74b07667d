#pragma once

namespace tovrel {

// Parses the command line, picks real or headless backends and runs the game; returns the exit code.
int runApp(int argc, char** argv);

}  // namespace tovrel
