#include "game/flow/HintHandler.h"

bool& HintHandler::hintIsShowing = sharedState.hintIsShowing;
