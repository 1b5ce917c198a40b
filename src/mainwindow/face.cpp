#include "core/playback_state.h"
#include "mainwindow/main_form.h"
#include "videowindow/video_form.h"

namespace tolvanix {

namespace {

using platform::forms::RGB;

// The system's tool-tip text colour, which the information line uses.
constexpr std::int32_t kColorInfoText = static_cast<std::int32_t>(0x80000017);

}  // namespace

void KForm::DesignFace() {
    PicPlayFace.Move(0, 0, 5520, 600);
    PicPlayFace.SetBackColor(RGB(255, 192, 128));
    PicPlayFace.SetBorderStyle(0);
    ImagekForm.Move(90, 90, 420, 420);
    ImagekForm.SetStretch(true);
    PicBoxPlayInfo.Move(570, 90, 2340, 180);
    PicBoxPlayInfo.SetBackColor(RGB(0, 0, 192));
    PicBoxPlayInfo.SetBorderStyle(0);
    LabPlayInfo.Move(0, 0, 2340, 180);
    LabPlayInfo.SetBackStyle(0);
    LabPlayInfo.SetAutoSize(true);
    LabPlayInfo.SetForeColor(kColorInfoText);
    PicBoxVolume.Move(2955, 90, 90, 180);
    PicBoxVolume.SetBackColor(RGB(255, 192, 128));
    PicBoxVolume.SetBorderStyle(0);
    LabVolume.Move(0, 0, 90, 180);
    LabVolume.SetBackColor(RGB(0, 192, 0));
    LabVolume.SetToolTipText(QStringLiteral("音量"));
    LabPlayTime.Move(3780, 330, 1650, 180);
    LabPlayTime.SetBackColor(RGB(255, 128, 128));
    LabPlayTime.SetForeColor(RGB(0, 0, 255));
    LabPlayTime.SetAlignment(1);
    LabPlayTime.SetFontName(QStringLiteral("黑体"));
    LabPlayTime.SetFontSize(9);
    LabPlayTime.SetToolTipText(QStringLiteral("总时间"));
}

// Button 1 of both windows while media plays.
void ShowPauseButton() {
    kForm->LabCtlButton(1).SetCaption(QStringLiteral("||"));
    kForm->LabCtlButton(1).SetToolTipText(QStringLiteral("暂停"));
    vForm->LabCtlButton(1).SetCaption(QStringLiteral("||"));
    vForm->LabCtlButton(1).SetToolTipText(QStringLiteral("暂停"));
}

// Button 1 of both windows while nothing plays.
void ShowPlayButton() {
    kForm->LabCtlButton(1).SetCaption(QStringLiteral(">"));
    kForm->LabCtlButton(1).SetToolTipText(QStringLiteral("播放"));
    vForm->LabCtlButton(1).SetCaption(QStringLiteral(">"));
    vForm->LabCtlButton(1).SetToolTipText(QStringLiteral("播放"));
}

// The button frame comes with the face.
void KForm::HidePressButton() {}
void KForm::ShowPressButton(std::int16_t) {}
void KForm::DownPressButton() {}
void KForm::UpPressButton() {}
void KForm::SetPlayModeTip(platform::forms::Control&) {}

}  // namespace tolvanix
