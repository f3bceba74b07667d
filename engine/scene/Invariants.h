#pragma once
#include <functional>
#include <string>

namespace tovrel {

// The engine's own rules (a delayed call names a described method, an empty handle is never
// dereferenced, the object tree is not edited while the engine walks it, nothing is destroyed
// twice). Breaking one is a bug in the caller, reported here with what to do instead.

// Replaces what a broken rule does; tests install one that fails the running test. An empty
// handler restores the default.
using InvariantHandler = std::function<void(const std::string& message)>;
void setInvariantHandler(InvariantHandler handler);

// Reports a broken rule: to the installed handler; without one, a debug build stops with the
// message and a release build writes it to the log as one line.
void invariantFailed(const std::string& message);

}  // namespace tovrel

// Checks that only debug builds pay for; release builds compile them away.
#ifndef NDEBUG
#define TOVREL_DEBUG_CHECK(condition, message)                \
    do {                                                      \
        if (!(condition)) ::tovrel::invariantFailed(message); \
    } while (0)
#else
#define TOVREL_DEBUG_CHECK(condition, message) \
    do {                                       \
    } while (0)
#endif
