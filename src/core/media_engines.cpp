/*
 * Gives each media kind one row of function pointers, so that code acting on whatever is open
 * calls through EngineOf(gMediaKind) instead of switching on the kind. The rows are compile-time
 * constants, and the kind value indexes them directly. A file and a disc entry share the graph
 * row; any value outside MediaNone to MediaDvd gets the row that does nothing, reports position 0
 * and has 0 units per second.
 */
#include "core/media_engines.h"

#include <array>
#include <cstddef>

#include "core/dvd_playback.h"
#include "core/flash_playback.h"
#include "core/graph_playback.h"
#include "core/playback_state.h"

namespace tolvanix {

namespace {

// These no-op and zero functions fill the row used when nothing is open.
void Nothing() {}
void SeekNowhere(std::int32_t) {}
std::int32_t NoPosition() {
    return 0;
}
double NoUnits() {
    return 0;
}
// Graph positions are in milliseconds (1000 a second) and DVD positions in seconds (1 a second).
double Milliseconds() {
    return 1000;
}
double Seconds() {
    return 1;
}

constexpr MediaEngine kNoEngine{.run = Nothing,
                                .pause = Nothing,
                                .seek = SeekNowhere,
                                .release = Nothing,
                                .position = NoPosition,
                                .unitsPerSecond = NoUnits};
// A file and a disc entry play in the same filter graph.
constexpr MediaEngine kGraphEngine{.run = RunGraph,
                                   .pause = PauseGraph,
                                   .seek = SeekGraph,
                                   .release = ReleaseGraph,
                                   .position = GetGraphPosition,
                                   .unitsPerSecond = Milliseconds};
// A movie counts frames, at its own rate.
constexpr MediaEngine kFlashEngine{.run = FlashPlay,
                                   .pause = FlashPause,
                                   .seek = FlashSeek,
                                   .release = FlashUnload,
                                   .position = GetFlashFrame,
                                   .unitsPerSecond = FlashFramesPerSecond};
constexpr MediaEngine kDvdEngine{.run = RunDvd,
                                 .pause = PauseDvd,
                                 .seek = SeekDvd,
                                 .release = ReleaseDvd,
                                 .position = GetDvdPosition,
                                 .unitsPerSecond = Seconds};

// Indexed by MediaKind.
constexpr std::array<const MediaEngine*, 5> kEngineOfKind{&kNoEngine, &kGraphEngine, &kFlashEngine,
                                                          &kGraphEngine, &kDvdEngine};
static_assert(MediaNone == 0 && MediaFile == 1 && MediaFlash == 2 && MediaDisc == 3 && MediaDvd == 4);

}  // namespace

// Negative or too-large kinds fall back to the no-op row: a kind of 7 seeks and releases nothing
// and reads position 0.
const MediaEngine& EngineOf(std::int16_t kind) {
    if (kind < MediaNone || kind > MediaDvd) return kNoEngine;
    return *kEngineOfKind[static_cast<std::size_t>(kind)];
}

}  // namespace tolvanix
