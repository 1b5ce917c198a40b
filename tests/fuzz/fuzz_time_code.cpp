// The reading of a time code ("hh:mm:ss:ff", the frame field ignored): any
// text reads as a whole number of seconds without harm, and every time
// code the player sends reads back as its seconds.
#include <QString>

#include <cstring>

#include "core/playback_state.h"
#include "fuzz_check.h"

using namespace tolvanix;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    bool ok = false;
    ParseTimeCode(text).toLongLong(&ok);
    FUZZ_CHECK(ok);

    if (size < 4) return 0;
    std::int32_t seconds = 0;
    std::memcpy(&seconds, data, sizeof seconds);
    // Two hour digits: codes up to 99:59:59.
    if (seconds >= 100 * 3600) seconds %= 100 * 3600;
    const QString expected = QString::number(seconds > 0 ? seconds : 0);
    FUZZ_CHECK(ParseTimeCode(FormatTimeCode(seconds)) == expected);
    return 0;
}
