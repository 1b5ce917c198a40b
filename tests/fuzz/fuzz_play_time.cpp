// The reading of a play-time text ("m:ss", or whole minutes) for each kind
// of media: any text gives a value without harm, and every time text the
// player shows reads back as the whole seconds it shows.
#include <QString>

#include <cstring>

#include "core/playback_state.h"
#include "fuzz_check.h"

using namespace tolvanix;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5) return 0;
    constexpr MediaKind kinds[] = {MediaNone, MediaFile, MediaFlash, MediaDisc, MediaDvd};
    gMediaKind = kinds[data[0] % 5];
    std::int32_t position = 0;
    std::memcpy(&position, data + 1, sizeof position);
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 5), static_cast<qsizetype>(size - 5));

    const std::int32_t units = ParsePlayTime(text);
    if (gMediaKind == MediaNone) FUZZ_CHECK(units == 0);

    const std::int32_t perSecond = ParsePlayTime(QStringLiteral("0:01"));
    const std::int32_t shown = ParsePlayTime(FormatPlayTime(position));
    if (gMediaKind == MediaNone || position <= 0) {
        FUZZ_CHECK(shown == 0);
    } else {
        FUZZ_CHECK(shown == position / perSecond * perSecond);
    }
    gMediaKind = MediaNone;
    return 0;
}
