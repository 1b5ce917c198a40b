// The face of the main window: the strip's controls, the button bar with
// its raised and sunken frame, the scrolling information line, the
// play-mode tip, dragging the borderless window and the pop-up menu.
#include "core/disc_recognition.h"
#include "core/open_road.h"
#include "core/playback_state.h"
#include "core/prev_next.h"
#include "core/transport.h"
#include "dialogs/regist_form.h"
#include "mainwindow/form_helpers.h"
#include "mainwindow/main_form.h"
#include "mainwindow/position_bar.h"
#include "platform/forms/caption_fit.h"
#include "platform/win/win.h"
#include "videowindow/video_form.h"

namespace tolvanix {

namespace {

using platform::forms::RGB;
using platform::forms::vbLeftButton;
using platform::forms::vbRightButton;

// The face's background, shared by the strip, the volume box and both button-bar boxes so that
// they read as one surface.
constexpr std::int32_t kFaceColor = RGB(255, 192, 128);
// The time label is sized for the longest time it shows.
constexpr char16_t kWidestPlayTime[] = u"999:59/999:59";
constexpr std::int32_t kWhite = RGB(255, 255, 255);
constexpr std::int32_t kBlack = RGB(0, 0, 0);

// One control button's caption and tooltip; DesignFace builds LabCtlButton(i) from kButtons[i].
struct ButtonDesign {
    const char16_t* caption;
    const char16_t* tip;
};
// By index; captions 0 to 4 are centred, 5 to 9 left-aligned.
constexpr ButtonDesign kButtons[10] = {
    {u"△", u"打开文件"}, {u">", u"播放"},    {u">>", u"快进"},   {u"<<", u"快退"}, {u"|<", u"还原"},
    {u">|", u"结束"},    {u"<|", u"上一个"}, {u"|>", u"下一个"}, {u"■", u"关闭"},  {u"х", u"退出"},
};

// kForm and vForm each have their own button 1, and both get the same caption and tip so that they
// always agree; ShowPauseButton and ShowPlayButton go through here.
void SetButton1(const QString& caption, const QString& tip) {
    kForm->LabCtlButton(1).SetCaption(caption);
    kForm->LabCtlButton(1).SetToolTipText(tip);
    vForm->LabCtlButton(1).SetCaption(caption);
    vForm->LabCtlButton(1).SetToolTipText(tip);
}

// Left button: the window follows the pointer as if its caption were
// dragged. Right button: the pop-up menu is prepared on the press and shown
// on the release.
void FaceMouseDown(std::int16_t button) {
    // Releasing the capture and sending a non-client left press on the caption hands the drag to
    // the system, so the borderless window moves with the pointer until the button is released.
    if (button == vbLeftButton) {
        platform::ReleaseCapture();
        platform::SendMessage(kForm->hWnd(), platform::WM_NCLBUTTONDOWN, platform::HTCAPTION, 0);
    } else if (button == vbRightButton) {
        rForm->zqMenu_Click();
    }
}

void FaceMouseUp(std::int16_t button) {
    if (button == vbRightButton) rForm->zqControlMenu();
}

// Maps a button index in kButtons to its command; any index outside 0 to 9 does nothing.
void ButtonOperation(std::int16_t index) {
    switch (index) {
        case 0:
            // The frame goes before the modal dialog shows.
            kForm->RemoveButtonFrame();
            ShowOpenFileDialog();
            break;
        case 1:
            TogglePlayPause();
            break;
        case 2:
            StepForward();
            break;
        case 3:
            StepBackward();
            break;
        case 4:
            RestorePlayStart();
            break;
        case 5:
            JumpToEnd();
            break;
        case 6:
            PlayPrevious();
            break;
        case 7:
            PlayNext();
            break;
        case 8:
            CloseMediaCommand();
            break;
        case 9:
            ExitPlayer();
            break;
        default:
            break;
    }
}

QString PlayModeTipText();

}  // namespace

// Sizes and places every face control, builds the ten buttons from kButtons, and then wires the
// handlers. None of the three timers is enabled here: the button handlers start TimerShowButton
// and TimerHidekFormButtonLine, and each of those timers stops itself.
void KForm::DesignFace() {
    PicPlayFace.Move(0, 0, 5520, 600);
    PicPlayFace.SetBackColor(kFaceColor);
    PicPlayFace.SetBorderStyle(0);
    ImagekForm.Move(90, 90, 420, 420);
    ImagekForm.SetStretch(true);
    PicBoxPlayInfo.Move(570, 90, 2340, 180);
    PicBoxPlayInfo.SetBackColor(RGB(0, 0, 192));
    PicBoxPlayInfo.SetBorderStyle(0);
    LabPlayInfo.Move(0, 0, 2340, 180);
    LabPlayInfo.SetBackStyle(0);
    LabPlayInfo.SetAutoSize(true);
    LabPlayInfo.SetUseMnemonic(false);  // file names are shown as they are
    LabPlayInfo.SetForeColor(platform::forms::kColorInfoText);
    PicBoxVolume.Move(2955, 90, 90, 180);
    PicBoxVolume.SetBackColor(kFaceColor);
    PicBoxVolume.SetBorderStyle(0);
    LabVolume.Move(0, 0, 90, 180);
    LabVolume.SetBackColor(RGB(0, 192, 0));
    LabVolume.SetToolTipText(QStringLiteral("音量"));
    LabPlayTime.Move(3780, 330, 1650, 180);
    LabPlayTime.SetBackColor(RGB(255, 128, 128));
    LabPlayTime.SetForeColor(RGB(0, 0, 255));
    LabPlayTime.SetAlignment(platform::forms::vbRightJustify);
    LabPlayTime.SetFontName(QStringLiteral("黑体"));
    platform::forms::FitCaptionFont(LabPlayTime, 9, QString::fromUtf16(kWidestPlayTime));
    LabPlayTime.SetToolTipText(QStringLiteral("总时间"));
    LabLocalFlag.Move(3690, 330, 90, 180);
    LabLocalFlag.SetBackColor(kRangeColour);
    LabLocalFlag.SetFontName(QStringLiteral("宋体"));
    LabLocalFlag.SetFontSize(6.75f);
    LabLocalFlag.SetToolTipText(QStringLiteral("局部播放标志"));
    LabLocalFlag.SetVisible(false);

    PicBoxCtlButton.Move(3030, 60, 2460, 240);
    PicBoxCtlButton.SetBackColor(kFaceColor);
    PicBoxCtlButton.SetBorderStyle(0);
    // Button i sits at left 60 + 240·i and is 180 wide, which leaves a 60 gap between buttons;
    // button 9 spans 2220 to 2400 inside the bar's 2460.
    for (std::int16_t i = 0; i <= 9; ++i) {
        Label& b = LabCtlButton.Design(i, &PicBoxCtlButton, QStringLiteral("LabCtlButton"));
        b.Move(static_cast<float>(60 + 240 * i), 30, 180, 180);
        b.SetBackColor(RGB(255, 128, 128));
        b.SetForeColor(kWhite);
        b.SetUseMnemonic(false);
        b.SetAlignment(i <= 4 ? platform::forms::vbCenter : platform::forms::vbLeftJustify);
        b.SetCaption(QString::fromUtf16(kButtons[i].caption));
        b.SetToolTipText(QString::fromUtf16(kButtons[i].tip));
        platform::forms::FitCaptionFont(b, b.FontSize());
    }
    // The frame lies over the buttons, hidden until the pointer comes.
    for (Line* l : {&LineCtlButtonTop, &LineCtlButtonLeft}) l->SetBorderColor(platform::forms::kColorWindow);
    for (Line* l : {&LineCtlButtonBottom, &LineCtlButtonRight})
        l->SetBorderColor(platform::forms::kColorWindowText);
    for (Line* l : {&LineCtlButtonTop, &LineCtlButtonBottom, &LineCtlButtonLeft, &LineCtlButtonRight}) {
        l->SetVisible(false);
        l->ZOrder(0);
    }

    PicBoxCtlPlay.Move(570, 300, 3120, 240);
    PicBoxCtlPlay.SetBackColor(kFaceColor);
    PicBoxCtlPlay.SetBorderStyle(0);
    DesignPositionBar();

    // --- handlers ---
    LabCtlButton.Wire([this](Label& b, std::int16_t i) {
        // Each move over a button redraws the frame around that button and restarts the hide timer
        // that later removes the frame.
        b.onMouseMove = [this, i](std::int16_t, std::int16_t, float, float) {
            ShowPressButton(i);
            TimerHidekFormButtonLine.SetEnabled(true);
        };
        b.onMouseDown = [this, i](std::int16_t button, std::int16_t, float, float) {
            // Only a left press runs the command; other mouse buttons do nothing on the buttons,
            // unlike on the face's plain controls.
            if (button != vbLeftButton) return;
            DownPressButton();
            // The press look lasts one tick, whatever the operation does.
            TimerShowButton.SetEnabled(true);
            ButtonOperation(i);
        };
    });
    // Moving over any other part of the face drops the frame at once, so the frame only ever shows
    // around the button under the pointer.
    const auto removeFrame = [this](std::int16_t, std::int16_t, float, float) { RemoveButtonFrame(); };
    for (platform::forms::Control* c : std::initializer_list<platform::forms::Control*>{
             &PicPlayFace, &ImagekForm, &PicBoxVolume, &LabVolume, &PicBoxCtlButton, &PicBoxCtlPlay,
             &LabLocalFlag, &LabPlayTime, &PicPlayList, &Option1, &Option2})
        c->onMouseMove = removeFrame;
    // The tooltip is rebuilt on every move, so it reflects the play mode at the moment the pointer
    // is there.
    PicBoxPlayInfo.onMouseMove = [this](std::int16_t, std::int16_t, float, float) {
        RemoveButtonFrame();
        SetPlayModeTip(PicBoxPlayInfo);
    };
    LabPlayInfo.onMouseMove = [this](std::int16_t, std::int16_t, float, float) {
        RemoveButtonFrame();
        SetPlayModeTip(LabPlayInfo);
    };
    // A press or release on these controls drags the window or opens the menu. The list, the
    // option buttons, the flag and the info line are left out, so pressing them does neither.
    for (platform::forms::Control* c : std::initializer_list<platform::forms::Control*>{
             &PicPlayFace, &ImagekForm, &PicBoxVolume, &PicBoxCtlButton, &LabPlayTime, &PicBoxCtlPlay}) {
        c->onMouseDown = [](std::int16_t button, std::int16_t, float, float) { FaceMouseDown(button); };
        c->onMouseUp = [](std::int16_t button, std::int16_t, float, float) { FaceMouseUp(button); };
    }
    // A double click on the face's logo image minimizes the main window.
    ImagekForm.onDblClick = [this] { SetWindowState(platform::forms::vbMinimized); };

    TimerLeftMoveInfo.onTimer = [this] { MoveInfoLine(); };
    // Disabling itself makes this a one-shot timer: the frame goes back to its raised colours
    // after a single interval.
    TimerShowButton.onTimer = [this] {
        UpPressButton();
        TimerShowButton.SetEnabled(false);
    };
    // The timer polls instead of waiting for a leave event: the frame stays while the pointer is
    // anywhere over kForm, and the timer stops only once the pointer is outside it.
    TimerHidekFormButtonLine.onTimer = [this] {
        // The pointer may leave the window straight from a button.
        if (IsCursorOverForm(*this)) return;
        HidePressButton();
        TimerHidekFormButtonLine.SetEnabled(false);
    };
}

// Shifts the info label left by gInfoScrollStep on each tick while any part of it is still
// visible. For example, with Left at -100 and Width at 80 the right edge is -20, so the label
// wraps to PicBoxPlayInfo's width.
void KForm::MoveInfoLine() {
    if (LabPlayInfo.Left() + LabPlayInfo.Width() > 0) {
        LabPlayInfo.SetLeft(LabPlayInfo.Left() - static_cast<float>(gInfoScrollStep));
    } else {
        // Gone on the left: it comes in again from the right edge.
        LabPlayInfo.SetLeft(PicBoxPlayInfo.Width());
    }
}

// Stops the hide timer together with hiding the lines, since there is no frame left for the timer
// to hide.
void KForm::RemoveButtonFrame() {
    HidePressButton();
    TimerHidekFormButtonLine.SetEnabled(false);
}

void KForm::HidePressButton() {
    for (Line* l : {&LineCtlButtonTop, &LineCtlButtonBottom, &LineCtlButtonLeft, &LineCtlButtonRight})
        l->SetVisible(false);
}

// Moves the four lines onto the button's edges without touching their colours. For button 2 (left
// 540, top 30, 180 square) the frame spans 540 to 720 across and 30 to 210 down.
void KForm::ShowPressButton(std::int16_t index) {
    const Label& b = LabCtlButton(index);
    const float l = b.Left(), t = b.Top(), r = b.Left() + b.Width(), d = b.Top() + b.Height();
    LineCtlButtonTop.SetPoints(l, t, r, t);
    LineCtlButtonBottom.SetPoints(l, d, r, d);
    LineCtlButtonLeft.SetPoints(l, t, l, d);
    LineCtlButtonRight.SetPoints(r, t, r, d);
    for (Line* line : {&LineCtlButtonTop, &LineCtlButtonBottom, &LineCtlButtonLeft, &LineCtlButtonRight})
        line->SetVisible(true);
}

// Dark top and left edges with light bottom and right edges give the sunken look; UpPressButton
// swaps the colours back.
void KForm::DownPressButton() {
    LineCtlButtonTop.SetBorderColor(kBlack);
    LineCtlButtonLeft.SetBorderColor(kBlack);
    LineCtlButtonBottom.SetBorderColor(kWhite);
    LineCtlButtonRight.SetBorderColor(kWhite);
}

void KForm::UpPressButton() {
    LineCtlButtonTop.SetBorderColor(kWhite);
    LineCtlButtonLeft.SetBorderColor(kWhite);
    LineCtlButtonBottom.SetBorderColor(kBlack);
    LineCtlButtonRight.SetBorderColor(kBlack);
}

namespace {

// Builds the tooltip from the play-mode globals, and a non-zero gLoopPlay picks the looping
// wording. The text is empty for a disc with no root or file pattern, for a DVD in any other open
// mode, and for any other media kind.
QString PlayModeTipText() {
    const bool loop = gLoopPlay != 0;
    switch (gMediaKind) {
        case MediaFile:
        case MediaFlash:
            if (gListPlay == ListModeList)
                return loop ? QStringLiteral("循环列表") : QStringLiteral("播放列表");
            return loop ? QStringLiteral("循环文件") : QStringLiteral("播放文件");
        case MediaDisc:
            if (gDiscRoot.isEmpty() || gDiscFilePattern.isEmpty()) return {};
            if (gCdPlayAll == 1) return loop ? QStringLiteral("循环所有") : QStringLiteral("播放所有");
            if (gDiscFromMenuList == DiscListFiles)
                return loop ? QStringLiteral("循环文件") : QStringLiteral("播放文件");
            return loop ? QStringLiteral("循环目录") : QStringLiteral("播放目录");
        case MediaDvd:
            if (gOpenMode == OpenSeekable)
                return loop ? QStringLiteral("循环所有") : QStringLiteral("播放所有");
            if (gOpenMode == OpenStandalone) return QStringLiteral("播放菜单");
            return {};
        default:
            return {};
    }
}

}  // namespace

void KForm::SetPlayModeTip(platform::forms::Control& control) {
    control.SetToolTipText(PlayModeTipText());
}

// Turns button 1 on both windows into pause; ShowPlayButton restores the caption and tip that
// kButtons[1] gives it at design time.
void ShowPauseButton() {
    SetButton1(QStringLiteral("||"), QStringLiteral("暂停"));
}

void ShowPlayButton() {
    SetButton1(QStringLiteral(">"), QStringLiteral("播放"));
}

}  // namespace tolvanix
