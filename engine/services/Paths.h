#pragma once
#include <filesystem>

namespace tovrel::paths {

// The user's data: $XDG_DATA_HOME/tovrel (an absolute one only), by default
// ~/.local/share/tovrel; the command line may override it. Not made here: the game makes it once it
// knows it may use it. With neither variable set, a private tovrel-UID folder in the
// temporary folder (0700, owned by this user, not a link); empty when even that cannot be had.
std::filesystem::path dataDir();
void setDataDir(const std::filesystem::path& dir);

// Shipped content (scenes, prefabs, materials), the first of: the folder set here (the command
// line's --content-dir), $TOVREL_CONTENT_DIR, the installed content next to the binary
// (PREFIX/share/tovrel/content for PREFIX/bin/tovrel), the source tree of the build.
std::filesystem::path contentDir();
void setContentDir(const std::filesystem::path& dir);
// Content made by the build's tools (sounds and music, in its "audio" folder), the first of:
// $TOVREL_GENERATED_DIR, a content folder set by setContentDir that has an "audio" folder, the
// installed content, the build tree.
std::filesystem::path generatedDir();
// The installed content folder of the running binary, empty when it does not run installed.
std::filesystem::path installedContentDir();

}  // namespace tovrel::paths
