// The video window vForm: the picture host, the control bar with its own
// position bar, the four preview screens and the capture boxes.
#pragma once

#include "platform/forms/control_array.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"
#include "platform/forms/timer.h"

namespace tolvanix {

class VForm : public platform::forms::Form {
  public:
    using CommandButton = platform::forms::CommandButton;
    using Label = platform::forms::Label;
    using Line = platform::forms::Line;
    using PictureBox = platform::forms::PictureBox;
    using Shape = platform::forms::Shape;
    using Timer = platform::forms::Timer;

    VForm();

    // Made back to front.
    PictureBox PicSave{this, "PicSave"};
    PictureBox PicCopy{this, "PicCopy"};
    CommandButton CommGetFocus{this, "CommGetFocus"};
    CommandButton CommNoFullScr{this, "CommNoFullScr"};   // the cancel button: Esc
    PictureBox PicVideo{this, "PicVideo"};                // hosts the picture
    platform::forms::ControlArray<PictureBox> PicScreen;  // the preview screens 1..4
    // The control bar at the bottom.
    PictureBox PicBoxCtlBar{this, "PicBoxCtlBar"};
    PictureBox PicBoxCtlPlay{&PicBoxCtlBar, "PicBoxCtlPlay"};
    Line LinePlayLeft{&PicBoxCtlPlay, "LinePlayLeft"};
    Label LabBackWay{&PicBoxCtlPlay, "LabBackWay"};
    Line LinePlayRight{&PicBoxCtlPlay, "LinePlayRight"};
    Shape ShapePlayWay{&PicBoxCtlPlay, "ShapePlayWay"};
    Shape ShapeScreenWay{&PicBoxCtlPlay, "ShapeScreenWay"};
    Label LabPlayPos{&PicBoxCtlPlay, "LabPlayPos"};
    PictureBox PicBoxCtlButton{&PicBoxCtlBar, "PicBoxCtlButton"};
    platform::forms::ControlArray<Label> LabCtlButton;  // 1..7
    Line LineCtlButtonTop{&PicBoxCtlButton, "LineCtlButtonTop"};
    Line LineCtlButtonBottom{&PicBoxCtlButton, "LineCtlButtonBottom"};
    Line LineCtlButtonLeft{&PicBoxCtlButton, "LineCtlButtonLeft"};
    Line LineCtlButtonRight{&PicBoxCtlButton, "LineCtlButtonRight"};
    Label LabPlayTime{&PicBoxCtlBar, "LabPlayTime"};
    Timer TimerShowButton{this, "TimerShowButton"};
    Timer TimerHidevFormCtlBar{this, "TimerHidevFormCtlBar"};
};

extern platform::forms::FormHolder<VForm> vForm;

}  // namespace tolvanix
