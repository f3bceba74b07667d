#pragma once
#include <filesystem>

namespace tovrel::paths {

// The user's data: $XDG_DATA_HOME/tovrel, by default ~/.local/share/tovrel; the command line may
// override it. Created on first use. With neither variable set, a private tovrel-UID folder in the
// temporary folder (0700, owned by this user, not a link); empty when even that cannot be had.
std::filesystem::path dataDir();
void setDataDir(const std::filesystem::path& dir);

// Shipped content (scenes, prefabs, materials); TOVREL_CONTENT_DIR overrides.
std::filesystem::path contentDir();
// Content made by the build's tools (sounds, music); TOVREL_GENERATED_DIR overrides.
std::filesystem::path generatedDir();

}  // namespace tovrel::paths
