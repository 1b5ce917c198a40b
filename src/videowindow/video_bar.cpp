#include "videowindow/video_bar.h"

#include <QWidget>

#include <algorithm>
#include <array>

#include "core/open_road.h"
#include "core/playback_state.h"
#include "core/prev_next.h"
#include "core/program_settings.h"
#include "core/transport.h"
#include "core/utilities.h"
#include "mainwindow/form_helpers.h"
#include "mainwindow/main_form.h"
#include "mainwindow/position_bar.h"
#include "platform/forms/units.h"
#include "videowindow/segment_preview.h"
#include "videowindow/video_form.h"

namespace tolvanix {

namespace {

using platform::forms::RGB;
using platform::forms::vbLeftButton;

constexpr std::int32_t kBarColor = RGB(255, 192, 128);
constexpr std::int32_t kTrackColor = RGB(0, 255, 255);
constexpr std::int32_t kSegmentColor = RGB(0, 192, 0);
constexpr std::int32_t kButtonColor = RGB(255, 128, 128);
constexpr std::int32_t kWhite = RGB(255, 255, 255);
constexpr std::int32_t kBlack = RGB(0, 0, 0);
constexpr float kTwips = platform::forms::kTwipsPerPixel;

// The buttons by index: caption, tool tip, operation, centred caption.
struct BarButton {
    const char16_t* caption;
    const char16_t* tip;
    void (*operation)();
    bool centred;
    float left;  // twips in the button box
};
constexpr std::array<BarButton, 8> kButtons{{
    {},
    {u">", u"播放", TogglePlayPause, true, 30},
    {u">>", u"快进", StepForward, true, 262},
    {u"<<", u"快退", StepBackward, true, 494},
    {u"|<", u"还原", RestorePlayStart, true, 726},
    {u">|", u"结束", JumpToEnd, false, 958},
    {u"|<", u"上一个", PlayPrevious, true, 1190},
    {u">|", u"下一个", PlayNext, false, 1425},
}};

// The video bar's units: twips along its track.
constexpr BarUnits kVideoBarUnits{MainToVideoX, VideoToMainX};

void SetTracking(platform::forms::Control& c) {
    if (c.widget() != nullptr) c.widget()->setMouseTracking(true);
}

}  // namespace

void VForm::DesignCtlBar() {
    // The bar and its button box measure in pixels, the track box in twips;
    // design places are twips (15 to the pixel).
    PicBoxCtlBar.SetScaleMode(platform::forms::ScaleMode::kPixels);
    PicBoxCtlBar.Move(0, 300, 440, 300 / kTwips);
    PicBoxCtlBar.SetBackColor(kBarColor);
    PicBoxCtlBar.SetBorderStyle(0);
    PicBoxCtlBar.SetVisible(false);

    PicBoxCtlPlay.Move(60 / kTwips, 30 / kTwips, 200, 240 / kTwips);
    PicBoxCtlPlay.SetBackColor(kBarColor);
    PicBoxCtlPlay.SetBorderStyle(0);
    LabPlayPos.Move(0, 30, 120, 180);
    LabPlayPos.SetBackColor(RGB(0, 0, 255));
    ShapeScreenWay.Move(60, 60, 750, 120);
    ShapeScreenWay.SetFillStyle(0);
    ShapeScreenWay.SetFillColor(kSegmentColor);
    ShapeScreenWay.SetBorderColor(kSegmentColor);
    ShapeScreenWay.SetVisible(false);
    ShapePlayWay.Move(60, 60, 2880, 120);
    // Painted from its back colour, as the main bar's: the loop toggle and
    // the idle look set that one on both bars.
    ShapePlayWay.SetBackStyle(1);
    ShapePlayWay.SetBackColor(kRangeColour);
    ShapePlayWay.SetBorderColor(kRangeColour);
    LinePlayRight.SetPoints(2940, 0, 2940, 240);
    LinePlayRight.SetBorderColor(kTrackColor);
    LabBackWay.Move(0, 60, 3000, 120);
    LabBackWay.SetBackColor(kTrackColor);
    LinePlayLeft.SetPoints(60, 0, 60, 240);
    LinePlayLeft.SetBorderColor(kTrackColor);

    PicBoxCtlButton.SetScaleMode(platform::forms::ScaleMode::kPixels);
    PicBoxCtlButton.Move(210, 45 / kTwips, 1635 / kTwips, 210 / kTwips);
    PicBoxCtlButton.SetBackColor(kBarColor);
    PicBoxCtlButton.SetBorderStyle(0);
    LabCtlButton.Wire([this](Label& b, std::int16_t i) {
        const BarButton& d = kButtons[static_cast<std::size_t>(i)];
        b.Move(d.left / kTwips, 15 / kTwips, 165 / kTwips, 180 / kTwips);
        b.SetBackColor(kButtonColor);
        b.SetForeColor(kWhite);
        b.SetCaption(QString::fromUtf16(d.caption));
        b.SetToolTipText(QString::fromUtf16(d.tip));
        b.SetAlignment(d.centred ? platform::forms::vbCenter : platform::forms::vbLeftJustify);
        SetTracking(b);
        b.onMouseDown = [this, i](std::int16_t button, std::int16_t, float, float) {
            LabCtlButton_MouseDown(i, button);
        };
        b.onMouseMove = [this, i](std::int16_t, std::int16_t, float, float) { VideoShowPressButton(i); };
    });
    for (std::int16_t i = 1; i <= 7; ++i)
        LabCtlButton.Design(i, &PicBoxCtlButton, QStringLiteral("LabCtlButton"));
    // The frame lies over the buttons' edges.
    for (Line* l : {&LineCtlButtonTop, &LineCtlButtonBottom, &LineCtlButtonLeft, &LineCtlButtonRight}) {
        l->SetVisible(false);
        l->ZOrder(0);
    }
    LineCtlButtonTop.SetBorderColor(platform::forms::kColorWindow);
    LineCtlButtonLeft.SetBorderColor(platform::forms::kColorWindow);
    LineCtlButtonBottom.SetBorderColor(kBlack);
    LineCtlButtonRight.SetBorderColor(kBlack);

    LabPlayTime.Move(325, 60 / kTwips, 1665 / kTwips, 180 / kTwips);
    LabPlayTime.SetBackColor(kButtonColor);
    LabPlayTime.SetForeColor(RGB(0, 0, 255));
    LabPlayTime.SetAlignment(platform::forms::vbRightJustify);
    LabPlayTime.SetFontName(QStringLiteral("黑体"));
    LabPlayTime.SetFontSize(9);

    for (platform::forms::Control* c : std::initializer_list<platform::forms::Control*>{
             &PicBoxCtlPlay, &PicBoxCtlButton, &LabPlayTime, &LabBackWay, &LabPlayPos})
        SetTracking(*c);
    const auto hideFrame = [this](std::int16_t, std::int16_t, float, float) { VideoHidePressButton(); };
    PicBoxCtlPlay.onMouseMove = hideFrame;
    PicBoxCtlButton.onMouseMove = hideFrame;
    LabPlayTime.onMouseMove = hideFrame;
    LabBackWay.onMouseMove = [this](std::int16_t, std::int16_t, float x, float) { LabBackWay_MouseMove(x); };
    LabBackWay.onDblClick = [this] { LabBackWay_DblClick(); };
    LabPlayPos.onMouseDown = [this](std::int16_t button, std::int16_t, float x, float) {
        LabPlayPos_MouseDown(button, x);
    };
    LabPlayPos.onMouseMove = [this](std::int16_t, std::int16_t, float x, float) { LabPlayPos_MouseMove(x); };
    LabPlayPos.onMouseUp = [](std::int16_t, std::int16_t, float, float) { EndThumbDrag(); };
    LabPlayPos.onLostCapture = [] { EndThumbDrag(); };
    LabPlayPos.onDblClick = [this] { LabPlayPos_DblClick(); };

    TimerShowButton.onTimer = [this] {
        VideoUpPressButton();
        TimerShowButton.SetEnabled(false);
    };
    TimerHidevFormCtlBar.onTimer = [this] { TimerHidevFormCtlBar_Timer(); };
}

void LayoutVideoCtlBar() {
    VForm& f = *vForm;
    KForm& main = *kForm;
    // Pixels for the bar and its boxes.
    f.PicBoxCtlBar.Move(0, f.ScaleHeight() - f.PicBoxCtlBar.Height(), f.ScaleWidth(),
                        f.PicBoxCtlBar.Height());
    f.LabPlayTime.SetLeft(f.PicBoxCtlBar.Width() - 4 - f.LabPlayTime.Width());
    f.PicBoxCtlButton.SetLeft(f.LabPlayTime.Left() - 2 - f.PicBoxCtlButton.Width());
    // A window narrower than the buttons and the time label leaves the
    // track no room; the box then has no width rather than a negative one.
    f.PicBoxCtlPlay.SetWidth(std::max(0.0f, f.PicBoxCtlButton.Left() - 6));
    // Twips from here: the track spans the whole box.
    f.LabBackWay.SetWidth(f.PicBoxCtlPlay.Width() * kTwips);
    // The thumb's travel divides every conversion back to the main bar:
    // it never drops below one twip, however narrow the window.
    gVideoBarWidth = std::max<std::int32_t>(1, RoundToLong(f.LabBackWay.Width() - 120));
    f.ShapePlayWay.SetLeft(static_cast<float>(MainToVideoX(RoundToLong(main.ShapePlayWay.Left() - 60)) + 60));
    f.ShapePlayWay.SetWidth(static_cast<float>(MainToVideoX(RoundToLong(main.ShapePlayWay.Width()))));
    f.ShapeScreenWay.SetLeft(
        static_cast<float>(MainToVideoX(RoundToLong(main.ShapeScreenWay.Left() - 60)) + 60));
    f.ShapeScreenWay.SetWidth(static_cast<float>(TruncToLong(f.ShapePlayWay.Width() / 4)));
    const float right = f.PicBoxCtlPlay.Width() * kTwips - 60;
    f.LinePlayRight.SetPoints(right, 0, right, 240);
    f.LabPlayPos.SetLeft(static_cast<float>(MainToVideoX(RoundToLong(main.LabPlayPos.Left()))));
}

// --- the button frame -------------------------------------------------------------------

void VForm::VideoShowPressButton(std::int16_t index) {
    Label& b = LabCtlButton(index);
    const float l = b.Left(), t = b.Top(), w = b.Width(), h = b.Height();
    LineCtlButtonTop.SetPoints(l, t, l + w, t);
    LineCtlButtonBottom.SetPoints(l, t + h, l + w, t + h);
    LineCtlButtonLeft.SetPoints(l, t, l, t + h);
    LineCtlButtonRight.SetPoints(l + w, t, l + w, t + h);
    for (Line* line : {&LineCtlButtonTop, &LineCtlButtonBottom, &LineCtlButtonLeft, &LineCtlButtonRight})
        line->SetVisible(true);
}

void VForm::VideoDownPressButton() {
    LineCtlButtonTop.SetBorderColor(kBlack);
    LineCtlButtonLeft.SetBorderColor(kBlack);
    LineCtlButtonBottom.SetBorderColor(kWhite);
    LineCtlButtonRight.SetBorderColor(kWhite);
}

void VForm::VideoUpPressButton() {
    LineCtlButtonTop.SetBorderColor(kWhite);
    LineCtlButtonLeft.SetBorderColor(kWhite);
    LineCtlButtonBottom.SetBorderColor(kBlack);
    LineCtlButtonRight.SetBorderColor(kBlack);
}

void VForm::VideoHidePressButton() {
    for (Line* line : {&LineCtlButtonTop, &LineCtlButtonBottom, &LineCtlButtonLeft, &LineCtlButtonRight})
        line->SetVisible(false);
}

void VForm::LabCtlButton_MouseDown(std::int16_t index, std::int16_t button) {
    if (button != vbLeftButton) return;
    VideoDownPressButton();
    TimerShowButton.SetEnabled(true);
    // The operations check the media state themselves.
    kButtons[static_cast<std::size_t>(index)].operation();
}

// --- the track and the thumb ----------------------------------------------------------------

void VForm::LabBackWay_MouseMove(float x) {
    mLastTrackX = TruncToLong(x);
    VideoHidePressButton();
    if (gFullScreen != 0) {
        LabBackWay.SetToolTipText(QString());
        return;
    }
    const std::int32_t t = TruncToLong(x - 60);
    std::int32_t p = 0;
    if (t <= 0)
        p = 0;
    else if (t >= gVideoBarWidth)
        p = gBarWidth;
    else
        p = VideoToMainX(t);
    LabBackWay.SetToolTipText(FormatPlayTime(BarToPosition(p)));
}

void VForm::LabPlayPos_MouseDown(std::int16_t button, float x) {
    if (button != vbLeftButton || !BeginThumbDrag()) return;
    mGrabX = TruncToLong(x);
}

void VForm::LabPlayPos_MouseMove(float x) {
    VideoHidePressButton();
    // The thumb keeps the grab offset under the pointer.
    DragThumbTo(static_cast<double>(TruncToLong(x)) + LabPlayPos.Left() - mGrabX, kVideoBarUnits);
}

void VForm::LabBackWay_DblClick() {
    JumpThumbTo(static_cast<double>(mLastTrackX) - 60, kVideoBarUnits);
}

void VForm::LabPlayPos_DblClick() {
    // The point pressed: mGrabX comes from the press that opens every
    // double click, so the thumb's centre moves under the pointer.
    JumpThumbTo(static_cast<double>(LabPlayPos.Left()) + mGrabX - 60, kVideoBarUnits);
}

void VForm::TimerHidevFormCtlBar_Timer() {
    // The bar stays while the pointer is over the window or a drag runs
    // (the button may be held on the thumb outside the window).
    if (IsCursorOverForm(*this) || gBarDragging != kFalse) return;
    VideoHidePressButton();
    PicBoxCtlBar.SetVisible(false);
    TimerHidevFormCtlBar.SetEnabled(false);
}

}  // namespace tolvanix
