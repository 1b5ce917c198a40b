// Time codes of the DVD control: "hh:mm:ss:ff", hours, minutes, seconds and
// frames, each at least two digits. Pure functions; any thread.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace tolvanix::platform {

// The time code of a time in milliseconds (negative counts as 0); the frame
// field counts frames of frameRate (25 or 30) into the second.
QString FormatDvdTimeCode(std::int64_t ms, int frameRate);

// Whole seconds of a time code; the frame field is read but not counted.
// Nothing unless the text is four fields of decimal digits joined by ":",
// with minutes and seconds below 60.
std::optional<std::int64_t> DvdTimeCodeSeconds(const QString& text);

}  // namespace tolvanix::platform
