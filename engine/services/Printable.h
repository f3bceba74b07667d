#pragma once
#include <string>
#include <string_view>

namespace tovrel {

// Text from outside (file names, keys, values) as it may appear in one line of a message:
// control characters and bytes that are not UTF-8 are shown as \xNN, so no input can break a
// line, colour a terminal or hide what follows.
std::string printable(std::string_view text);
// The same, appended to `out` (no allocation once `out` has room).
void appendPrintable(std::string& out, std::string_view text);

}  // namespace tovrel
