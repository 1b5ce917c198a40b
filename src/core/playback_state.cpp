#include "core/playback_state.h"

#include <cmath>

#include "core/media_engines.h"
#include "core/utilities.h"
#include "platform/text/val.h"

namespace tolvanix {

std::int16_t gMediaKind = 0;
QString gMediaPath;
QString gMediaName;
std::int16_t gOpenMode = 0;
std::int16_t gPlayState = 0;
std::int32_t gDuration = 0;
std::int32_t gPosition = 0;
std::int16_t gViewMode = 0;
std::int16_t gGrabberReady = 0;
std::int32_t gBaseRate = 0;
float gSpeed = 0.0f;
double gFlashFrameRate = kFlashFramesPerSecond;

std::int16_t gVideoShown = 0;
std::int16_t gFullScreen = 0;
Hwnd gVideoWnd = 0;
Hwnd gFlashWnd = 0;
Hwnd gDvdWnd = 0;

std::int16_t gLoopPlay = 0;
std::int16_t gPartPlay = 0;
std::int16_t gPartEditable = 0;
std::int32_t gPartStart = 0;
std::int32_t gPartEnd = 0;
std::int16_t gListPlay = 0;

std::int16_t gSavedLoopPlay = 0;
std::int16_t gSavedListPlay = 0;
std::int16_t gSavedCdPlayAll = 0;
std::int16_t gCdPlayAll = 0;
std::int16_t gDragSavedState = 0;

std::int32_t gBarWidth = 0;
std::int32_t gVideoBarWidth = 0;
std::int16_t gVideoCloseStops = 0;
std::int16_t gListPanelShown = 0;
std::int16_t gListRows = 0;
Hwnd gDialogWnd = 0;
Hwnd gCommonDialogWnd = 0;
std::int16_t gBarDragging = 0;
std::int16_t gListTracking = 0;
std::int16_t gInfoScrollStep = 0;
std::int16_t gOpenDialogKind = 0;
std::int16_t gStartupDone = 0;
std::int16_t gSettingsPage = 0;
QString gLastOpenDir;

}  // namespace tolvanix

// --- conversions and state routines -----------------------------------------

namespace tolvanix {
double FlashFramesPerSecond() {
    if (std::isfinite(gFlashFrameRate) && gFlashFrameRate > 0) return gFlashFrameRate;
    return kFlashFramesPerSecond;
}

double EngineRate() {
    return static_cast<double>(gSpeed) * gBaseRate;
}

namespace {

// The whole seconds a position shows, truncated toward zero; 0 for p <= 0
// or nothing open. A quotient of whole numbers never rounds up to the next
// whole second in double precision, and a movie's rate is a multiple of
// 1/256, which double holds exactly.
std::int32_t ShownSeconds(std::int32_t position) {
    const double perSecond = EngineOf(gMediaKind).unitsPerSecond();
    if (position <= 0 || perSecond == 0) return 0;
    return TruncToLong(position / perSecond);
}

// No hour field: an hour shows as 60:00.
QString SecondsText(std::int64_t s) {
    if (s <= 0) return QStringLiteral("0:00");
    return QString::number(s / 60) + u':' + QString::number(s % 60).rightJustified(2, u'0');
}

}  // namespace

QString FormatPlayTime(std::int32_t position) {
    return SecondsText(ShownSeconds(position));
}

QString FormatRemainingTime(std::int32_t position, std::int32_t duration) {
    return SecondsText(static_cast<std::int64_t>(ShownSeconds(duration)) - ShownSeconds(position));
}

std::int32_t ParsePlayTime(const QString& text) {
    const double perSecond = EngineOf(gMediaKind).unitsPerSecond();
    if (perSecond == 0) return 0;
    const qsizetype colon = text.indexOf(u':');
    double seconds;
    if (colon < 0) {
        seconds = std::trunc(platform::Val(text)) * 60.0;
    } else {
        // "1:2:3" reads 1 minute 2 seconds: the reading of "2:3" stops at ":".
        const double m = std::trunc(platform::Val(text.left(colon)));
        const double s = std::trunc(platform::Val(text.mid(colon + 1)));
        seconds = m * 60.0 + s;
    }
    // Up to the first unit of that second: at a rate that is no whole
    // number, rounding down would land on a unit that shows one second less.
    const double units = std::ceil(seconds * perSecond);
    // A value outside 32 bits is refused, never wrapped; the refusal value
    // itself is not a result either.
    if (!(units > static_cast<double>(INT32_MIN) && units <= static_cast<double>(INT32_MAX)))
        return kParseTimeRefused;
    return RoundToLong(units);
}

QString FormatTimeCode(std::int32_t seconds) {
    if (seconds <= 0) return QStringLiteral("00:00:00:00");
    const auto two = [](std::int32_t v) { return QString::number(v).rightJustified(2, u'0'); };
    // Hours above 99 take as many digits as they need.
    return two(seconds / 3600) + u':' + two(seconds % 3600 / 60) + u':' + two(seconds % 60) +
           QStringLiteral(":00");
}

QString ParseTimeCode(const QString& text) {
    // Fixed fields "hh:mm:ss:ff"; a field beyond the end reads as 0 and the
    // frame field is ignored.
    const double h = std::trunc(platform::Val(text.mid(0, 2)) * 3600.0);
    const double m = std::trunc(platform::Val(text.mid(3, 2)) * 60.0);
    const double s = std::trunc(platform::Val(text.mid(6, 2)));
    return QString::number(static_cast<qint64>(h + m + s));
}

std::int32_t PositionToBar(std::int32_t position) {
    if (gDuration <= 0 || position <= 0) return 0;
    if (position >= gDuration) return gBarWidth;
    return TruncToLong(static_cast<double>(position) * gBarWidth / gDuration);
}

std::int32_t BarToPosition(std::int32_t x) {
    if (gDuration <= 0 || x <= 0) return 0;
    if (x >= gBarWidth) return gDuration;
    return TruncToLong(static_cast<double>(x) * gDuration / gBarWidth);
}

void ResetPlayState(std::int16_t code) {
    gViewMode = ViewNormal;
    gOpenMode = OpenNone;
    gPlayState = PlayStopped;
    gDuration = 0;
    gPosition = 0;
    gVideoShown = 0;
    gFullScreen = 0;
    gVideoWnd = 0;
    gFlashWnd = 0;
    gDvdWnd = 0;
    gGrabberReady = 0;
    gBaseRate = 0;
    gSpeed = 1.0f;
    gFlashFrameRate = kFlashFramesPerSecond;
    // Every other reason (a missing engine, a disc gone) keeps what was open
    // and the user's modes, so the status line can still name the file.
    if (code != CloseIdle) return;
    gMediaKind = MediaNone;
    gMediaPath.clear();
    gMediaName.clear();
    gListPlay = ListModeSingle;
    gLoopPlay = 0;
    gPartPlay = 0;
    gPartEditable = 0;
    gPartStart = 0;
    gPartEnd = gBarWidth;
    // gDragSavedState and the parked modes belong to their own owners.
}

void SuspendPlayModes() {
    gSavedLoopPlay = gLoopPlay;
    gSavedListPlay = gListPlay;
    gSavedCdPlayAll = gCdPlayAll;
    gLoopPlay = 0;
    gListPlay = 0;
    gCdPlayAll = 0;
}

void ResumePlayModes() {
    gLoopPlay = gSavedLoopPlay;
    gListPlay = gSavedListPlay;
    gCdPlayAll = gSavedCdPlayAll;
    gSavedLoopPlay = 0;
    gSavedListPlay = 0;
    gSavedCdPlayAll = 0;
}

}  // namespace tolvanix
