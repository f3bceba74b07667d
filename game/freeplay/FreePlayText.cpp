#include "game/freeplay/FreePlayText.h"

#include <cstdio>

#include "game/flow/GameSummary.h"

namespace freeplay_text {

// The summary's rounding, so the HUD and the summary never show two readings of one distance.
std::string oneDecimal(float value) { return GameSummary::formatScore(value); }

std::string number(float value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(value));
    return buffer;
}

}  // namespace freeplay_text
