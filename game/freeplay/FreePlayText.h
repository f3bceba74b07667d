#pragma once
#include <string>

namespace freeplay_text {

// A distance as the HUD shows it: one decimal ("12.3").
std::string oneDecimal(float value);
// A number for a log line, as short as it reads exactly ("-3.25", "12").
std::string number(float value);

}  // namespace freeplay_text
