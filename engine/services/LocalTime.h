#pragma once
#include <string>

namespace tovrel {

// The local date and time now, written with a strftime format ("%Y%m%d-%H%M%S"); for names of
// files that should sort and read by when they were made.
std::string localTimestamp(const char* format);

}  // namespace tovrel
