/*
 * Formats the current local time into a 64-byte buffer; a result too long for it comes back empty.
 */
#include "engine/services/LocalTime.h"

#include <ctime>

namespace tovrel {

std::string localTimestamp(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[64];
    const std::size_t n = std::strftime(stamp, sizeof stamp, format, &local);
    return std::string(stamp, n);
}

}  // namespace tovrel
