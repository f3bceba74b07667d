/*
 * Holds the one shared state and its resets to defaults.
 */
#include "game/persistence/SharedState.h"

SharedState sharedState;

void resetSharedState() { sharedState = SharedState{}; }

// Resets assign in place, so this reference stays valid.
RunOutcome& RunOutcome::last() { return sharedState.runOutcome; }

void RunOutcome::reset() { sharedState.runOutcome = RunOutcome{}; }
