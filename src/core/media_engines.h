// What the engine of each media kind does for the routines that act on
// whatever is open (seek, pause, resume, stop, the step and the time
// texts): one row a kind, and for MediaNone or any other value a row that
// does nothing. The routines keep their own guards and the cases their
// rules treat apart (the segment preview, a disc entry's lists).
#pragma once

#include <cstdint>

namespace tolvanix {

struct MediaEngine {
    void (*run)();                        // start or resume
    void (*pause)();                      // halt on the current position
    void (*seek)(std::int32_t position);  // to a position in media units, not restarting play
    void (*release)();                    // stop and let go of the media
    std::int32_t (*position)();           // the position now in media units; 0 when unreadable
    double (*unitsPerSecond)();           // media units in a second of play; 0 for no media
};

// The row of a gMediaKind value.
const MediaEngine& EngineOf(std::int16_t kind);

}  // namespace tolvanix
