#include "mainwindow/position_bar.h"

#include "core/open_road.h"
#include "core/playback_state.h"
#include "core/program_settings.h"
#include "core/transport.h"
#include "core/utilities.h"
#include "mainwindow/main_form.h"
#include "videowindow/segment_preview.h"
#include "videowindow/video_form.h"

namespace tolvanix {

namespace {

using platform::forms::RGB;
using platform::forms::vbLeftButton;
using platform::forms::vbRightButton;

constexpr std::int32_t kTrackColor = RGB(0, 255, 255);
constexpr std::int16_t kCtrlOnly = 2;  // shift state of Ctrl alone
// A point at offset X on the track stands for bar unit X - 60: the thumb's
// centre lies over the point its left edge names.
constexpr float kTrackOrigin = 60;
// Marks set by mouse snap to multiples of this.
constexpr std::int32_t kSnap = 3;

bool BarActs() {
    return gOpenMode == OpenSeekable && gPlayState != PlayStopped;
}

// --- the thumb ---

void ThumbMouseDown(std::int16_t button, float x) {
    if (button != vbLeftButton || !BeginThumbDrag()) return;
    kForm->mGrabX = TruncToLong(x);
}

void ThumbMouseMove(float x) {
    KForm& form = *kForm;
    form.RemoveButtonFrame();
    // The thumb keeps the grab offset under the pointer.
    DragThumbTo(static_cast<double>(TruncToLong(x)) + form.LabPlayPos.Left() - form.mGrabX, kMainBarUnits);
}

std::int32_t SameUnits(std::int32_t x) {
    return x;
}

// --- the part range ---

void SetRangeStart(std::int32_t a) {
    KForm& form = *kForm;
    gPartStart = a;
    form.ShapePlayWay.SetLeft(static_cast<float>(gPartStart) + kTrackOrigin);
    form.ShapePlayWay.SetWidth(static_cast<float>(gPartEnd - gPartStart));
    MirrorPartStartOnVideoBar();
    MirrorPartWidthOnVideoBar();
}

void SetRangeEnd(std::int32_t b) {
    gPartEnd = b;
    kForm->ShapePlayWay.SetWidth(static_cast<float>(gPartEnd - gPartStart));
    MirrorPartWidthOnVideoBar();
}

// --- the track ---

void TrackMouseMove(float x) {
    KForm& form = *kForm;
    form.mLastTrackX = TruncToLong(x);
    form.RemoveButtonFrame();
    if (gMediaKind == MediaNone) {
        form.LabBackWay.SetToolTipText(QString());
        return;
    }
    std::int32_t p = TruncToLong(x - kTrackOrigin);
    if (p <= 0) p = 0;
    if (p >= gBarWidth) p = gBarWidth;
    form.LabBackWay.SetToolTipText(FormatPlayTime(BarToPosition(p)));
}

void TrackMouseDown(std::int16_t button, float x) {
    if (gPartEditable != 1) return;
    if (button == vbLeftButton) {
        const std::int32_t a = TruncToLong((x - kTrackOrigin) / kSnap) * kSnap;
        if (a >= gPartEnd) return;
        SetRangeStart(a > 0 ? a : 0);
        // With nothing open the thumb shows where play would start; with
        // media open the play tick brings the position into the range.
        if (gMediaKind == MediaNone) SetPlayPosMarker(gPartStart);
    } else if (button == vbRightButton) {
        const std::int32_t b = CeilingToLong((x - kTrackOrigin) / static_cast<float>(kSnap)) * kSnap;
        if (b <= gPartStart) return;
        SetRangeEnd(b < gBarWidth ? b : gBarWidth);
    }
}

// --- the A-B flag ---

void FlagMouseDown(std::int16_t button, std::int16_t shift) {
    if (shift != kCtrlOnly || gOpenMode != OpenSeekable || gDuration <= 0 || gPartEditable != 1 ||
        gPlayState != PlayPlaying)
        return;
    const float at = kForm->LabPlayPos.Left();
    if (button == vbLeftButton) {
        const std::int32_t a = TruncToLong(at / kSnap) * kSnap;
        if (a < gPartEnd) SetRangeStart(a);
    } else if (button == vbRightButton) {
        const std::int32_t b = CeilingToLong(at / static_cast<float>(kSnap)) * kSnap;
        if (b > gPartStart) SetRangeEnd(b);
    }
}

void FlashFlag() {
    if (gPartEditable != 1) return;
    Label& flag = kForm->LabLocalFlag;
    flag.SetBackColor(flag.BackColor() == kRangeColour ? kTrackColor : kRangeColour);
}

}  // namespace

void KForm::DesignPositionBar() {
    LinePlayLeft.SetPoints(60, 0, 60, 240);
    LinePlayLeft.SetBorderColor(kTrackColor);
    LinePlayRight.SetPoints(3060, 0, 3060, 240);
    LinePlayRight.SetBorderColor(kTrackColor);
    LabBackWay.Move(0, 60, 3120, 120);
    LabBackWay.SetBackColor(kTrackColor);
    ShapePlayWay.Move(60, 60, 3000, 120);
    ShapePlayWay.SetBackStyle(1);
    ShapePlayWay.SetBackColor(kRangeColour);
    ShapePlayWay.SetBorderColor(kRangeColour);
    ShapeScreenWay.Move(60, 60, 750, 120);
    ShapeScreenWay.SetBackStyle(1);
    ShapeScreenWay.SetBackColor(RGB(0, 192, 0));
    ShapeScreenWay.SetBorderColor(RGB(0, 192, 0));
    ShapeScreenWay.SetVisible(false);
    LabPlayPos.Move(0, 30, 120, 180);
    LabPlayPos.SetBackColor(RGB(0, 0, 255));

    LabBackWay.onMouseMove = [](std::int16_t, std::int16_t, float x, float) { TrackMouseMove(x); };
    LabBackWay.onMouseDown = [](std::int16_t button, std::int16_t, float x, float) {
        TrackMouseDown(button, x);
    };
    LabBackWay.onDblClick = [this] { JumpThumbTo(mLastTrackX - kTrackOrigin, kMainBarUnits); };
    LabPlayPos.onMouseDown = [](std::int16_t button, std::int16_t, float x, float) {
        ThumbMouseDown(button, x);
    };
    LabPlayPos.onMouseMove = [](std::int16_t, std::int16_t, float x, float) { ThumbMouseMove(x); };
    LabPlayPos.onMouseUp = [](std::int16_t, std::int16_t, float, float) { EndThumbDrag(); };
    LabPlayPos.onLostCapture = [] { EndThumbDrag(); };
    LabPlayPos.onDblClick = [this] {
        // The point pressed: the thumb's centre moves there.
        JumpThumbTo(TruncToLong(LabPlayPos.Left() + mGrabX - kTrackOrigin), kMainBarUnits);
    };
    LabLocalFlag.onDblClick = [] { SetPartEditable(gPartEditable != 1); };
    LabLocalFlag.onMouseDown = [](std::int16_t button, std::int16_t shift, float, float) {
        FlagMouseDown(button, shift);
    };
    TimerFlashLocalColor.onTimer = [] { FlashFlag(); };
    LabPlayTime.onChange = [this] { vForm->LabPlayTime.SetCaption(LabPlayTime.Caption()); };
}

// --- the thumb drag of both bars ---

namespace {
// True from a press that started a drag until the drag ends, so that a drag
// whose media went away meanwhile still lets the ticks go.
bool gThumbDragging = false;

// Both thumbs to main-bar point x, with the position and the time label.
void PlaceThumbs(std::int32_t x) {
    kForm->LabPlayPos.SetLeft(static_cast<float>(x));
    gPosition = BarToPosition(x);
    MirrorThumbOnVideoBar();
    kForm->LabPlayTime.SetCaption(PlayTimeText());
}

// The one end of every drag; seek: the media moves to the thumb.
void FinishThumbDrag(bool seek) {
    if (!gThumbDragging) return;
    gThumbDragging = false;
    // The ticks go again whatever the seek below does.
    struct Release {
        ~Release() { gBarDragging = kFalse; }
    } release;
    if (seek && BarActs() && gBarDragging == kTrue) {
        gPlayState = gDragSavedState;
        // The media moves once, at the end of the drag.
        if (InSegmentPreview())
            SeekSegmentsToTime(gPosition);
        else
            SeekTo(gPosition);
    }
}
}  // namespace

const BarUnits kMainBarUnits{SameUnits, SameUnits};

bool BeginThumbDrag() {
    if (!BarActs()) return false;
    gDragSavedState = gPlayState;
    // The media pauses for the drag; the state keeps saying it plays.
    if (gPlayState == PlayPlaying) PauseMedia();
    gBarDragging = kTrue;
    gThumbDragging = true;
    return true;
}

void DragThumbTo(double n, const BarUnits& units) {
    if (!BarActs() || gBarDragging != kTrue) return;
    std::int32_t lo = gPartStart, hi = gPartEnd;
    if (InSegmentPreview()) {
        lo = gSegStart.at(static_cast<std::size_t>(gCurSegment));
        hi = gSegEnd.at(static_cast<std::size_t>(gCurSegment));
    }
    if (n <= units.fromMain(lo))
        PlaceThumbs(lo);
    else if (n >= units.fromMain(hi))
        PlaceThumbs(hi);
    else
        PlaceThumbs(units.toMain(RoundToLong(n)));
}

void EndThumbDrag() {
    FinishThumbDrag(true);
}

void CancelThumbDrag() {
    FinishThumbDrag(false);
}

bool ThumbDragRuns() {
    return gThumbDragging;
}

void JumpThumbTo(double x, const BarUnits& units) {
    if (!BarActs()) return;
    gBarDragging = kTrue;
    struct Release {
        ~Release() { gBarDragging = kFalse; }
    } release;
    // The part range is the limit in both views, the segment preview too.
    if (x < units.fromMain(gPartStart))
        PlaceThumbs(gPartStart);
    else if (x > units.fromMain(gPartEnd))
        PlaceThumbs(gPartEnd);
    else
        PlaceThumbs(units.toMain(RoundToLong(x)));
    if (InSegmentPreview())
        SeekSegmentsToBar(RoundToLong(kForm->LabPlayPos.Left()));
    else
        SeekTo(gPosition);
}

QString PlayTimeText() {
    const QString total = gTotalTimeFlag == QLatin1String(kTimeRemaining)
                              ? FormatRemainingTime(gPosition, gDuration)
                              : FormatPlayTime(gDuration);
    return FormatPlayTime(gPosition) + QLatin1Char('/') + total;
}

void MirrorThumbOnVideoBar() {
    vForm->LabPlayPos.SetLeft(static_cast<float>(MainToVideoX(RoundToLong(kForm->LabPlayPos.Left()))));
}

void MirrorPartStartOnVideoBar() {
    const float left = kForm->ShapePlayWay.Left() - kTrackOrigin;
    vForm->ShapePlayWay.SetLeft(static_cast<float>(MainToVideoX(RoundToLong(left))) + kTrackOrigin);
}

void MirrorPartWidthOnVideoBar() {
    vForm->ShapePlayWay.SetWidth(static_cast<float>(MainToVideoX(RoundToLong(kForm->ShapePlayWay.Width()))));
}

void SetPartEditable(bool editable) {
    KForm& form = *kForm;
    if (editable) {
        gPartEditable = 1;
        form.TimerFlashLocalColor.SetEnabled(true);
    } else {
        gPartEditable = 0;
        form.TimerFlashLocalColor.SetEnabled(false);
        form.LabLocalFlag.SetBackColor(kRangeColour);
    }
}

}  // namespace tolvanix
