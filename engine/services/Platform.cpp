/*
 * Answers which system the game runs on: an override kept in one function-local optional wins over
 * the kind fixed at compile time, and the name follows from that answer.
 */
#include "engine/services/Platform.h"

namespace tovrel {

namespace {
std::optional<PlatformKind>& overridden() {
    static std::optional<PlatformKind> kind;
    return kind;
}

constexpr PlatformKind kBuiltFor =
#if defined(__ANDROID__)
    PlatformKind::Android;
#elif defined(__APPLE__) && defined(TARGET_OS_IPHONE) && TARGET_OS_IPHONE
    PlatformKind::IOS;
#else
    PlatformKind::Desktop;
#endif

const char* desktopName() {
#if defined(__linux__)
    return "Linux";
#elif defined(_WIN32)
    return "Windows";
#elif defined(__APPLE__)
    return "macOS";
#else
    return "Desktop";
#endif
}
}  // namespace

PlatformKind Platform::current() { return overridden().value_or(kBuiltFor); }

std::string Platform::name() {
    switch (current()) {
        case PlatformKind::Android:
            return "Android";
        case PlatformKind::IOS:
            return "iOS";
        case PlatformKind::Desktop:
            break;
    }
    // The build picks this name, not the override: an Android build overridden to Desktop says
    // "Linux", since __linux__ is defined there too.
    return desktopName();
}

void Platform::overrideForTests(std::optional<PlatformKind> kind) { overridden() = kind; }

}  // namespace tovrel
