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

constexpr std::int32_t kRangeColor = RGB(255, 128, 255);
constexpr std::int32_t kTrackColor = RGB(0, 255, 255);
constexpr std::int16_t kCtrlOnly = 2;  // shift state of Ctrl alone
// A point at offset X on the track stands for bar unit X - 60: the thumb's
// centre lies over the point its left edge names.
constexpr float kTrackOrigin = 60;
// Marks set by mouse snap to multiples of this.
constexpr std::int32_t kSnap = 3;

// True from a press on the main thumb that started a drag until the drag
// ends, so a drag whose media went away meanwhile still lets the ticks go.
bool gThumbDragging = false;

bool BarActs() {
    return gOpenMode == OpenSeekable && gPlayState != PlayStopped;
}

bool InSegmentView() {
    return gMediaKind == MediaFile && gViewMode == ViewSegments;
}

void ShowThumbTime() {
    MirrorThumbOnVideoBar();
    kForm->LabPlayTime.SetCaption(PlayTimeText());
}

// --- the thumb ---

void ThumbMouseDown(std::int16_t button, float x) {
    if (button != vbLeftButton || !BarActs()) return;
    kForm->mGrabX = TruncToLong(x);
    gDragSavedState = gPlayState;
    // The media pauses for the drag; the state keeps saying it plays.
    if (gPlayState == PlayPlaying) PauseMedia();
    gBarDragging = kTrue;
    gThumbDragging = true;
}

void ThumbMouseMove(float x) {
    KForm& form = *kForm;
    form.RemoveButtonFrame();
    if (!BarActs() || gBarDragging != kTrue) return;
    Label& thumb = form.LabPlayPos;
    // The thumb keeps the grab offset under the pointer.
    const double n = static_cast<double>(TruncToLong(x)) + thumb.Left() - form.mGrabX;
    std::int32_t lo = gPartStart, hi = gPartEnd;
    if (InSegmentView()) {
        lo = gSegStart[gCurSegment];
        hi = gSegEnd[gCurSegment];
    }
    if (n <= lo) {
        thumb.SetLeft(static_cast<float>(lo));
        gPosition = BarToPosition(lo);
    } else if (n >= hi) {
        thumb.SetLeft(static_cast<float>(hi));
        gPosition = BarToPosition(hi);
    } else {
        thumb.SetLeft(static_cast<float>(n));
        gPosition = BarToPosition(RoundToLong(thumb.Left()));
    }
    ShowThumbTime();
}

// The release, or the loss of the mouse before it: the play state comes
// back and the media seeks to where the thumb stands.
void EndThumbDrag() {
    const bool mine = gThumbDragging;
    gThumbDragging = false;
    if (BarActs() && gBarDragging == kTrue) {
        gPlayState = gDragSavedState;
        if (InSegmentView())
            SeekSegmentsToTime(gPosition);
        else
            SeekTo(gPosition);
        gBarDragging = kFalse;
    } else if (mine) {
        // The media closed or stopped during the drag: nothing to seek, but
        // the ticks must not stay held.
        gBarDragging = kFalse;
    }
}

// A double click: the thumb jumps to bar unit t, kept inside the part
// range, and the media seeks there.
void JumpToBarPoint(std::int32_t t) {
    Label& thumb = kForm->LabPlayPos;
    gBarDragging = kTrue;
    if (t < gPartStart) {
        thumb.SetLeft(static_cast<float>(gPartStart));
        gPosition = BarToPosition(gPartStart);
    } else if (t > gPartEnd) {
        thumb.SetLeft(static_cast<float>(gPartEnd));
        gPosition = BarToPosition(gPartEnd);
    } else {
        thumb.SetLeft(static_cast<float>(t));
        gPosition = BarToPosition(t);
    }
    ShowThumbTime();
    if (InSegmentView())
        SeekSegmentsToBar(RoundToLong(thumb.Left()));
    else
        SeekTo(gPosition);
    gBarDragging = kFalse;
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
    flag.SetBackColor(flag.BackColor() == kRangeColor ? kTrackColor : kRangeColor);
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
    ShapePlayWay.SetBackColor(kRangeColor);
    ShapePlayWay.SetBorderColor(kRangeColor);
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
    LabBackWay.onDblClick = [this] {
        if (BarActs()) JumpToBarPoint(mLastTrackX - static_cast<std::int32_t>(kTrackOrigin));
    };
    LabPlayPos.onMouseDown = [](std::int16_t button, std::int16_t, float x, float) {
        ThumbMouseDown(button, x);
    };
    LabPlayPos.onMouseMove = [](std::int16_t, std::int16_t, float x, float) { ThumbMouseMove(x); };
    LabPlayPos.onMouseUp = [](std::int16_t, std::int16_t, float, float) { EndThumbDrag(); };
    LabPlayPos.onLostCapture = [] { EndThumbDrag(); };
    LabPlayPos.onDblClick = [this] {
        // The point pressed: the thumb's centre moves there.
        if (BarActs()) JumpToBarPoint(TruncToLong(LabPlayPos.Left() + mGrabX - kTrackOrigin));
    };
    LabLocalFlag.onDblClick = [] { SetPartEditable(gPartEditable != 1); };
    LabLocalFlag.onMouseDown = [](std::int16_t button, std::int16_t shift, float, float) {
        FlagMouseDown(button, shift);
    };
    TimerFlashLocalColor.onTimer = [] { FlashFlag(); };
    LabPlayTime.onChange = [this] { vForm->LabPlayTime.SetCaption(LabPlayTime.Caption()); };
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
        form.LabLocalFlag.SetBackColor(kRangeColor);
    }
}

}  // namespace tolvanix
