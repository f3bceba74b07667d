#pragma once
#include <optional>
#include <string>

namespace tovrel {

enum class PlatformKind { Android, IOS, Desktop };

// The system the game runs on. Tests may pretend to be another one.
class Platform {
public:
    static PlatformKind current();
    // "Android", "iOS", or the desktop's name ("Linux").
    static std::string name();
    // std::nullopt goes back to the real platform.
    static void overrideForTests(std::optional<PlatformKind> kind);
};

}  // namespace tovrel
