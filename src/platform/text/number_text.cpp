/*
 * Fixed-notation to_chars with no precision gives the shortest digits that read back as the same
 * float; NaN, infinities, zero and a failed write all give "0".
 */
#include "platform/text/number_text.h"

#include <charconv>
#include <cmath>

namespace tolvanix::platform {

QString SingleToText(float value) {
    if (!std::isfinite(value)) return QStringLiteral("0");
    if (value == 0.0f) return QStringLiteral("0");  // also -0
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed);
    if (error != std::errc()) return QStringLiteral("0");
    return QString::fromLatin1(buffer, end - buffer);
}

}  // namespace tolvanix::platform
