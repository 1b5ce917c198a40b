// The reading of a play-time text ("m:ss", or whole minutes) for each kind
// of media, Flash movies at several frame rates: any text gives a value
// without harm, and every time text the player shows reads back as the
// first unit of the whole second it shows.
#include <QString>

#include <cstring>

#include "core/playback_state.h"
#include "fuzz_check.h"

using namespace tolvanix;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5) return 0;
    constexpr MediaKind kinds[] = {MediaNone, MediaFile, MediaFlash, MediaDisc, MediaDvd};
    // The first byte's kind, and above it a movie's rate (12 for the first
    // byte values of the seeds).
    constexpr double rates[] = {12, 25, 30, 29.96875, 23.9765625, 1};
    gMediaKind = kinds[data[0] % 5];
    gFlashFrameRate = rates[data[0] / 5 % 6];
    std::int32_t position = 0;
    std::memcpy(&position, data + 1, sizeof position);
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data + 5), static_cast<qsizetype>(size - 5));

    const std::int32_t units = ParsePlayTime(text);
    if (gMediaKind == MediaNone) FUZZ_CHECK(units == 0);

    const std::int32_t perSecond = ParsePlayTime(QStringLiteral("0:01"));
    const QString time = FormatPlayTime(position);
    const std::int32_t shown = ParsePlayTime(time);
    if (gMediaKind == MediaNone || position <= 0) {
        FUZZ_CHECK(shown == 0);
    } else if (gFlashFrameRate == 12 || gMediaKind != MediaFlash) {
        FUZZ_CHECK(shown == position / perSecond * perSecond);
    } else {
        FUZZ_CHECK(shown <= position && FormatPlayTime(shown) == time);
        FUZZ_CHECK(shown == 0 || FormatPlayTime(shown - 1) != time);
    }
    gMediaKind = MediaNone;
    gFlashFrameRate = kFlashFramesPerSecond;
    return 0;
}
