// The settings dialog sForm "基本设置": every user setting on three pages
// ("控制窗口", "视频窗口", "播放参数"), filled from the program's values when
// it loads. Nothing takes effect while the user edits: "应用" validates,
// stores and applies everything (settings_apply.cpp) and leaves the dialog
// open; "取消", Esc or the close box drop what was not applied.
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "dialogs/dialog_frame.h"
#include "platform/forms/controls.h"

namespace tolvanix {

// The speed steps Combo32 offers, and "SpeedRange" of one: (step - 0.3) x 10
// in double precision, written with at most 15 significant digits.
QString SpeedRangeText(const QString& step);
// The width box's text taken by Apply: the text when its number is in
// [low, high], else the fallback.
QString AcceptedWidthText(const QString& typed, int low, int high, const QString& fallback);
// The entry of Combo31 that means no custom disc layout.
inline constexpr char kNoDiscLayout[] = "   ";

class SForm : public DialogFrame {
  public:
    SForm();

    // --- the tabs and the pages ---
    platform::forms::Label Lab01{this, "Lab01"};
    platform::forms::Label Lab02{this, "Lab02"};
    platform::forms::Label Lab03{this, "Lab03"};
    platform::forms::PictureBox PicBack1{this, "PicBack1"};
    platform::forms::PictureBox PicBack2{this, "PicBack2"};
    platform::forms::PictureBox PicBack3{this, "PicBack3"};

    // --- page 1 "控制窗口" ---
    std::array<platform::forms::Shape, 8> Shapes1{{{&PicBack1, "Shape1", 1},
                                                   {&PicBack1, "Shape1", 2},
                                                   {&PicBack1, "Shape1", 3},
                                                   {&PicBack1, "Shape1", 4},
                                                   {&PicBack1, "Shape1", 5},
                                                   {&PicBack1, "Shape1", 6},
                                                   {&PicBack1, "Shape1", 7},
                                                   {&PicBack1, "Shape1", 8}}};
    platform::forms::Label Lab11{&PicBack1, "Lab11"};
    platform::forms::Label Lab12{&PicBack1, "Lab12"};
    platform::forms::PictureBox Picture11{&PicBack1, "Picture11"};
    platform::forms::Image Image11{&Picture11, "Image11"};
    platform::forms::Label Lab13{&PicBack1, "Lab13"};
    platform::forms::PictureBox Picture12{&PicBack1, "Picture12"};
    platform::forms::Image Image12{&Picture12, "Image12"};
    platform::forms::Label Lab14{&PicBack1, "Lab14"};
    platform::forms::Label Lab15{&PicBack1, "Lab15"};
    platform::forms::PictureBox Picture13{&PicBack1, "Picture13"};
    platform::forms::Image Image13{&Picture13, "Image13"};
    platform::forms::Label Lab16{&PicBack1, "Lab16"};
    platform::forms::PictureBox Picture14{&PicBack1, "Picture14"};
    platform::forms::Image Image14{&Picture14, "Image14"};
    platform::forms::Label Lab17{&PicBack1, "Lab17"};
    platform::forms::OptionButton Option11{&PicBack1, "Option11"};
    platform::forms::OptionButton Option12{&PicBack1, "Option12"};
    platform::forms::Label Lab18{&PicBack1, "Lab18"};
    platform::forms::TextBox Text11{&PicBack1, "Text11"};
    platform::forms::CheckBox Check11{&PicBack1, "Check11"};

    // --- page 2 "视频窗口" ---
    std::array<platform::forms::Shape, 6> Shapes2{{{&PicBack2, "Shape2", 1},
                                                   {&PicBack2, "Shape2", 2},
                                                   {&PicBack2, "Shape2", 3},
                                                   {&PicBack2, "Shape2", 4},
                                                   {&PicBack2, "Shape2", 5},
                                                   {&PicBack2, "Shape2", 6}}};
    platform::forms::Label Lab21{&PicBack2, "Lab21"};
    platform::forms::OptionButton Option21{&PicBack2, "Option21"};
    platform::forms::OptionButton Option22{&PicBack2, "Option22"};
    platform::forms::OptionButton Option23{&PicBack2, "Option23"};
    platform::forms::Label Lab22{&PicBack2, "Lab22"};
    platform::forms::TextBox Text21{&PicBack2, "Text21"};
    platform::forms::Label Lab23{&PicBack2, "Lab23"};
    platform::forms::TextBox Text22{&PicBack2, "Text22"};
    platform::forms::Label Lab24{&PicBack2, "Lab24"};
    platform::forms::TextBox Text23{&PicBack2, "Text23"};
    platform::forms::CheckBox Check21{&PicBack2, "Check21"};

    // --- page 3 "播放参数" ---
    std::array<platform::forms::Shape, 3> Shapes3{
        {{&PicBack3, "Shape3", 1}, {&PicBack3, "Shape3", 2}, {&PicBack3, "Shape3", 3}}};
    platform::forms::Label Lab31{&PicBack3, "Lab31"};
    platform::forms::Label Lab32{&PicBack3, "Lab32"};
    platform::forms::TextBox Text31{&PicBack3, "Text31"};
    platform::forms::Label Lab33{&PicBack3, "Lab33"};
    platform::forms::TextBox Text32{&PicBack3, "Text32"};
    platform::forms::Label Lab34{&PicBack3, "Lab34"};
    platform::forms::ComboBox Combo31{&PicBack3, "Combo31", -1, 2};
    platform::forms::Label Lab35{&PicBack3, "Lab35"};
    platform::forms::ComboBox Combo32{&PicBack3, "Combo32", -1, 2};
    platform::forms::CheckBox Check31{&PicBack3, "Check31"};
    platform::forms::CheckBox Check32{&PicBack3, "Check32"};
    platform::forms::CheckBox Check33{&PicBack3, "Check33"};
    platform::forms::CheckBox Check34{&PicBack3, "Check34"};
    platform::forms::CheckBox Check35{&PicBack3, "Check35"};
    platform::forms::CheckBox Check36{&PicBack3, "Check36"};

    platform::forms::CommandButton Comm1{this, "Comm1"};  // "应用": not the default button
    platform::forms::CommandButton Comm2{this, "Comm2"};  // "取消", Esc

    // The dialog's own values, dropped with it.
    QString ChosenIcoPath;
    QString ChosenImagePath;
    std::int16_t IcoChoice = 1;    // 1 default icon, 2 custom icon
    std::int16_t ImageChoice = 1;  // 1 default picture, 2 custom picture

    // Page 1, 2 or 3 shown (and recorded in gSettingsPage).
    void ShowPage(std::int16_t page);
    // The choice labels: 1 default, 2 custom.
    void ChooseIcon(std::int16_t choice);
    void ChooseImage(std::int16_t choice);
    // The pickers, behind a double click on Image12 and Image14.
    void PickIcon();
    void PickImage();
    // A picked file: taken when usable (true), else nothing changes.
    bool TakeIconFile(const QString& path);
    bool TakeImageFile(const QString& path);
    // The disc-layout controls from the applied values, and the rule that
    // enables the two boxes by Combo31.
    void ShowDiscLayout();
    void Combo31_Click();
    void ShowSpeedStep();
    // Ticking the Alt+B capture clears the sample-grabber capture.
    void CaptureExclusion();
    // The apply of "应用" (settings_apply.cpp): its steps in their order,
    // each behind a barrier of its own that names the step in the log.
    void Apply();
    struct ApplyStep {
        const char* name;
        std::function<void(SForm&)> run;
    };
    static std::vector<ApplyStep> ApplySteps();
    void Apply(const std::vector<ApplyStep>& steps);

  private:
    void Design();
    void Wire();
    void Form_Load();
    void ShowFrameMode(const QString& mode);
    void EnableCaption();
    // The steps of Apply.
    void ApplyIconFile();
    void ApplyIcon();
    void ApplyImageFile();
    void ApplyImage();
    void ApplyTimeDisplay();
    void ApplyIdleText();
    void ApplyDoubleClick();
    void ApplyFrameMode();
    void ApplyInitialWidth();
    void ApplyMinimumWidth();
    void ApplyCaption();
    void ApplyControlBar();
    void ApplyDiscLayout();
    void ApplySpeedStep();
    void ApplyAutoPlay();
    void ApplyFlashSelfMode();
    void ApplyAltCapture();
    void ApplyGrabberCapture();
};

extern platform::forms::FormHolder<SForm> sForm;

// The caption rule: the video caption applies while the video window is not
// shown, or is shown in frame mode "N" and not full screen.
bool CaptionRuleHolds();
// The segment preview is running.
bool SegmentPreviewRuns();

}  // namespace tolvanix
