/*
 * Turns milliseconds into an hh:mm:ss:ff time code and reads the whole seconds back from one.
 */
#include "platform/dvd/dvd_time_code.h"

#include <QStringList>

namespace tolvanix::platform {

QString FormatDvdTimeCode(std::int64_t ms, int frameRate) {
    if (ms < 0) ms = 0;
    // A rate of zero or below counts as 25.
    if (frameRate <= 0) frameRate = 25;
    const std::int64_t seconds = ms / 1000;
    // The frame field is the millisecond remainder scaled to the rate: 1500 ms at 25 gives second
    // 1 and 500*25/1000 = 12 frames, so 00:00:01:12.
    const std::int64_t frames = (ms % 1000) * frameRate / 1000;
    return QStringLiteral("%1:%2:%3:%4")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'))
        .arg(frames, 2, 10, QLatin1Char('0'));
}

std::optional<std::int64_t> DvdTimeCodeSeconds(const QString& text) {
    const QStringList fields = text.split(QLatin1Char(':'));
    if (fields.size() != 4) return std::nullopt;
    std::int64_t values[4] = {};
    for (int i = 0; i < 4; ++i) {
        const QString& field = fields[i];
        // Hours may need more than two digits; nine keep the sum in range.
        if (field.isEmpty() || field.size() > 9) return std::nullopt;
        for (const QChar c : field) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
        }
        values[i] = field.toLongLong();
    }
    if (values[1] >= 60 || values[2] >= 60) return std::nullopt;
    // Hours have no upper bound; 01:02:03:10 gives (1*60+2)*60+3 = 3723, and its frames are
    // dropped.
    return (values[0] * 60 + values[1]) * 60 + values[2];
}

}  // namespace tolvanix::platform
