#include "game/flow/HintHandler.h"

bool HintHandler::hintIsShowing = false;
