// Runs one step of a routine whose steps stand alone: a failure inside
// ends that step only, is written to the log with the routine's name, and
// the routine goes on with the next. This is the one barrier of the
// player's routines: where a failure has a fallback, the step's answer
// (false, or GuardedOr's failed value) chooses it.
#pragma once

#include <QString>

#include "platform/win/guard.h"

namespace tolvanix {

// Answers false when the step failed.
template <typename Step>
bool Guarded(Step&& step, platform::CodePlace at = platform::CodePlace::current()) {
    return platform::RunGuarded(step, at);
}

// The same for a step known by its own name within its routine.
template <typename Step>
bool Guarded(const char* name, Step&& step, platform::CodePlace at = platform::CodePlace::current()) {
    return platform::RunGuarded(platform::PlaceOf(at, name), step);
}

// Answers what fn answers, or failed when it threw (after logging).
template <typename R, typename Fn>
R GuardedOr(R failed, Fn&& fn, platform::CodePlace at = platform::CodePlace::current()) {
    return platform::RunGuardedOr(std::move(failed), fn, at);
}

}  // namespace tolvanix
