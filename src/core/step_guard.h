// Runs one step of a routine whose steps stand alone: a failure inside
// ends that step only, silently, and the routine goes on with the next.
#pragma once

#include <exception>

namespace tolvanix {

template <typename Step>
void Guarded(Step step) {
    try {
        step();
    } catch (const std::exception&) {
    }
}

}  // namespace tolvanix
