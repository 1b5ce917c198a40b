#include "core/playback_state.h"
#include "mainwindow/main_form.h"
#include "videowindow/video_form.h"

namespace tolvanix {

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
