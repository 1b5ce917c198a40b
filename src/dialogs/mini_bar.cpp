/*
 * Lays out the mini bar shared by the go-to and part-range dialogs and styles their small labels
 * and value boxes. DesignMiniBar draws the whole bar and the range line over the same span, origin
 * to origin + 3000 at height 480, with a tick at each end and a time label above each end.
 * Afterwards only ShowMiniBarRange moves the range line. The other helpers give labels and boxes
 * fixed heights, colours and the dialog font.
 */
#include "dialogs/mini_bar.h"

#include "dialogs/dialog_frame.h"
#include "mainwindow/position_bar.h"

namespace tolvanix {
namespace {

using platform::forms::RGB;

constexpr float kBarY = 480;
constexpr std::int32_t kGreen = RGB(0, 255, 0);
constexpr std::int32_t kRed = RGB(255, 0, 0);
constexpr std::int32_t kTimeBack = RGB(255, 224, 192);

}  // namespace

void DesignMiniBar(platform::forms::Line& bar, platform::forms::Line& range, platform::forms::Line& startTick,
                   platform::forms::Line& endTick, platform::forms::Label& startTime,
                   platform::forms::Label& totalTime) {
    // The range line gets the same ends as the bar, so until ShowMiniBarRange runs the range
    // covers the whole bar.
    bar.SetPoints(kMiniBarOrigin, kBarY, kMiniBarOrigin + 3000, kBarY);
    bar.SetBorderColor(RGB(0, 255, 255));
    range.SetPoints(kMiniBarOrigin, kBarY, kMiniBarOrigin + 3000, kBarY);
    range.SetBorderColor(kRangeColour);
    // Each tick runs from 360 to 540, crossing the bar line at 480.
    startTick.SetPoints(kMiniBarOrigin, 360, kMiniBarOrigin, 540);
    startTick.SetBorderColor(kGreen);
    endTick.SetPoints(kMiniBarOrigin + 3000, 360, kMiniBarOrigin + 3000, 540);
    endTick.SetBorderColor(kGreen);
    SmallTextLabel(startTime, 90, 120, 540, kGreen);
    startTime.SetCaption(QStringLiteral("0:00"));
    // The total-time label gets no caption here; the dialog sets it, for example to the media's
    // play time.
    SmallTextLabel(totalTime, 3090, 120, 540, kRed);
}

void ShowMiniBarRange(platform::forms::Line& range, std::int32_t start, std::int32_t end) {
    // Only the x ends move: start 300 and end 1500 draw the range from 653 to 1853 twips.
    range.SetX1(static_cast<float>(start) + kMiniBarOrigin);
    range.SetX2(static_cast<float>(end) + kMiniBarOrigin);
}

void SmallTextLabel(platform::forms::Label& label, float left, float top, float width, std::int32_t colour) {
    // The height is fixed at 180 twips, whatever the caller wants.
    label.Move(left, top, width, 180);
    label.SetAlignment(platform::forms::vbCenter);
    label.SetForeColor(colour);
    label.SetBackColor(kTimeBack);
    // Sized for the longest time it shows.
    UseDialogFont(label, kDefaultFontSize, QStringLiteral("999:59"));
}

void CaptionLabel(platform::forms::Label& label, const char16_t* text, float left, float top, float width,
                  float height, std::int32_t colour) {
    label.SetCaption(QString::fromUtf16(text));
    label.Move(left, top, width, height);
    label.SetBackStyle(0);
    label.SetForeColor(colour);
    UseDialogFont(label, kDefaultFontSize);
}

void ValueBox(platform::forms::TextBox& box, float left, float top, float width, bool readOnly) {
    box.Move(left, top, width, 240);
    box.SetBorderStyle(0);
    box.SetAlignment(platform::forms::vbRightJustify);
    box.SetForeColor(RGB(0, 0, 255));
    // With readOnly the box is locked, so the user cannot edit the value.
    box.SetLocked(readOnly);
}

}  // namespace tolvanix
