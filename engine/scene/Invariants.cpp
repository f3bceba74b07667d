/*
 * Sends a broken rule's message to the installed handler, or failing that to stderr and abort
 * (debug) or the log (release).
 */
#include "engine/scene/Invariants.h"

#include <cstdio>
#include <cstdlib>

#include "engine/services/Log.h"

namespace tovrel {

namespace {
InvariantHandler& handler() {
    static InvariantHandler h;
    return h;
}
}  // namespace

void setInvariantHandler(InvariantHandler h) { handler() = std::move(h); }

void invariantFailed(const std::string& message) {
    if (handler()) {
        // When the handler returns, the caller carries on past the broken rule.
        handler()(message);
        return;
    }
#ifndef NDEBUG
    std::fprintf(stderr, "tovrel: engine rule broken: %s\n", message.c_str());
    std::abort();
#else
    log::info(message);
#endif
}

}  // namespace tovrel
