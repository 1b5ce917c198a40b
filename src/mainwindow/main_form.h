// The main window kForm: the borderless 368 x 40 strip through which the
// user works, and its life cycle. Its load sequence brings the player up
// (hand-over to a running player, defaults, settings, shape, subclassing,
// drops, hot key, system menu, placement, recent files, device notices);
// closing it saves the window's place and the recent list, releases what is
// open, unloads every other form and ends the program.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

#include "platform/forms/control_array.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"
#include "platform/forms/timer.h"
#include "platform/win/messages.h"
#include "platform/win/window_proc.h"

namespace tolvanix {

namespace platform {
class DdeServer;
}

using platform::forms::CommandButton;
using platform::forms::ControlArray;
using platform::forms::Image;
using platform::forms::Label;
using platform::forms::Line;
using platform::forms::ListBox;
using platform::forms::OptionButton;
using platform::forms::PictureBox;
using platform::forms::Shape;
using platform::forms::Timer;

// --- the main window's own state ---------------------------------------------
// Procedures kForm, its face and its play-list panel had before the load
// subclassed them; given back at unload. 0 while not subclassed.
extern platform::WndProcId gMainOldWndProc;
extern platform::WndProcId gFaceOldWndProc;
extern platform::WndProcId gListOldWndProc;

// Design size of the strip in twips (368 x 40 pixels) and of the window
// with the play-list panel unfolded.
inline constexpr float kFormWidth = 5520;
inline constexpr float kCompactHeight = 600;
inline constexpr float kFullHeight = 2430;

// The key code of the activation hot key: Ctrl (modifier byte 2) + J (74).
inline constexpr std::uint16_t kActivationHotKey = 0x24A;

class KForm : public platform::forms::Form {
  public:
    KForm();
    ~KForm() override;

    // --- the face (the visible strip) ---
    PictureBox PicPlayFace{this, "PicPlayFace"};
    Image ImagekForm{&PicPlayFace, "ImagekForm"};
    PictureBox PicBoxPlayInfo{&PicPlayFace, "PicBoxPlayInfo"};
    Label LabPlayInfo{&PicBoxPlayInfo, "LabPlayInfo"};
    PictureBox PicBoxVolume{&PicPlayFace, "PicBoxVolume"};
    Label LabVolume{&PicBoxVolume, "LabVolume"};
    Label LabPlayTime{&PicPlayFace, "LabPlayTime"};
    Label LabLocalFlag{&PicPlayFace, "LabLocalFlag"};  // the A-B flag
    // The button bar: LabCtlButton 0..9 under the frame lines.
    PictureBox PicBoxCtlButton{&PicPlayFace, "PicBoxCtlButton"};
    ControlArray<Label> LabCtlButton;
    Line LineCtlButtonTop{&PicBoxCtlButton, "LineCtlButtonTop"};
    Line LineCtlButtonBottom{&PicBoxCtlButton, "LineCtlButtonBottom"};
    Line LineCtlButtonLeft{&PicBoxCtlButton, "LineCtlButtonLeft"};
    Line LineCtlButtonRight{&PicBoxCtlButton, "LineCtlButtonRight"};
    // The position bar, made back to front: the track and its end marks,
    // the part range, the segment marker, the thumb.
    PictureBox PicBoxCtlPlay{&PicPlayFace, "PicBoxCtlPlay"};
    Line LinePlayLeft{&PicBoxCtlPlay, "LinePlayLeft"};
    Line LinePlayRight{&PicBoxCtlPlay, "LinePlayRight"};
    Label LabBackWay{&PicBoxCtlPlay, "LabBackWay"};
    Shape ShapePlayWay{&PicBoxCtlPlay, "ShapePlayWay"};
    Shape ShapeScreenWay{&PicBoxCtlPlay, "ShapeScreenWay"};
    Label LabPlayPos{&PicBoxCtlPlay, "LabPlayPos"};
    // --- the play-list panel below the face ---
    PictureBox PicPlayList{this, "PicPlayList"};
    ListBox ListJustFile{&PicPlayList, "ListJustFile"};
    CommandButton CommListUp{&PicPlayList, "CommListUp"};
    CommandButton CommListDn{&PicPlayList, "CommListDn"};
    CommandButton CommListLoad{&PicPlayList, "CommListLoad"};
    CommandButton CommListSave{&PicPlayList, "CommListSave"};
    OptionButton Option1{&PicPlayList, "Option1"};  // "播放单曲"
    OptionButton Option2{&PicPlayList, "Option2"};  // "播放列表"
    Label LabListClose{&PicPlayList, "LabListClose"};
    ListBox ListFullFile{this, "ListFullFile"};  // full paths, never seen
    // --- timers ---
    Timer TimerUpdatePlayInfo{this, "TimerUpdatePlayInfo"};  // the 200 ms play tick
    Timer TimerLeftMoveInfo{this, "TimerLeftMoveInfo"};      // the 50 ms marquee
    Timer TimerShowButton{this, "TimerShowButton"};
    Timer TimerHidekFormButtonLine{this, "TimerHidekFormButtonLine"};
    Timer TimerFlashLocalColor{this, "TimerFlashLocalColor"};
    // Runs what waits for the modal dialogs to close (RunWhenNoDialog).
    Timer TimerAfterDialog{this, "TimerAfterDialog"};

    // --- the face's button frame ---
    void HidePressButton();
    void ShowPressButton(std::int16_t index);
    void DownPressButton();
    void UpPressButton();
    // The tool tip of PicBoxPlayInfo or LabPlayInfo naming the play mode.
    void SetPlayModeTip(platform::forms::Control& control);
    // The frame hidden and its hover timer off: what a move over any other
    // part of the window does.
    void RemoveButtonFrame();
    // --- the position bar (position_bar.cpp) ---
    // Offset inside the thumb where the left button took it, and of the
    // latest move over the track (twips, truncated).
    std::int32_t mGrabX = 0;
    std::int32_t mLastTrackX = 0;
    // --- outside the visible area ---
    PictureBox PicDDE{this, "PicDDE"};                   // carries the hand-over of a second start
    ListBox ListMyRecentFile{this, "ListMyRecentFile"};  // full paths, index 0 newest
    Image ImagekFormMyICO{this, "ImagekFormMyICO"};      // the custom icon, loaded by LoadMySet
    Image ImagekFormMyPic{this, "ImagekFormMyPic"};      // the custom logo, loaded by LoadMySet

    // The hand-over's server end: a command from a second start, or the
    // commands of several that arrived together, oldest first.
    void LinkExecute(const QString& command, std::int16_t& cancel);
    void LinkExecute(const QStringList& commands, std::int16_t& cancel);
    // Opens the first file dropped on the face, the video window or the DVD
    // host, when it is playable; always finishes the drop.
    void DropFaceFiles(platform::Hdrop drop);

    // The topic this window serves hand-overs on; empty while it serves none.
    QString LinkTopic() const;

    // --- the play-list panel (play_list.cpp) ---
    // Appends the playable files of a drop on the panel; always finishes it.
    void DropListFiles(platform::Hdrop drop);
    // Numbers every row again from 1, keeping the selection.
    void PlayListReorder();
    // Unfolds the panel below the strip, or folds it away.
    void TogglePlayListPanel();

  private:
    // Design values and handlers of the face (face.cpp) and of the play-list
    // panel (play_list.cpp).
    void DesignFace();
    void DesignPositionBar();
    void MoveInfoLine();  // one step of the information line's marquee
    void DesignPlayList();
    void Form_Load();
    void Form_QueryUnload(std::int16_t& cancel, std::int16_t unloadMode);
    void Form_Unload(std::int16_t& cancel);
    void StartLinkSource();
    void StopLinkSource();
    // Steps 1 to 3 of the close: the window's place, the topmost flag and,
    // when asked for, the recent list. Once, and only after the load has
    // read what they replace. Reads only what the form holds in memory.
    void SaveClosingSettings();
    friend void SaveSettingsAtExit();

    std::unique_ptr<platform::DdeServer> linkSource_;
    // Hand-overs of existing files waiting for their open, oldest first; an
    // open of them is due while there are any.
    QStringList handOvers_;
    void OpenHandOvers();
    bool closingSettingsDue_ = false;  // loaded, and the close has not written them yet
    // The registration of the device notices, released at unload.
    friend void RegistDeviceNotify();
    std::int32_t deviceNotify_ = 0;
};

extern platform::forms::FormHolder<KForm> kForm;

// --- routines of the main window ------------------------------------------------
void InitPlayerDefaults();
void ApplyMySet();
void LoadMyRecentFile();
// Writes the recent list whole, in one write: key made again, "A", "B", ...
void SaveMyRecentFile();
void SetCompactRegion();
void SetFullRegion();
void RegistDeviceNotify();
// Closes kForm and with it the program.
void ExitPlayer();
// For an exit that leaves no way back into the event loop (the display has
// gone): writes what the close writes unless it has done so already (the
// main window's place, the topmost flag, the recent list, and the video
// window's place while that window is loaded), and stops serving hand-overs. It draws nothing, frees no
// widget and sends nothing to the display. Nothing when the main window is not loaded.
void SaveSettingsAtExit();
// The hand-over's client end, run by a second start: sends the path to the
// running player and waits half a second at most. True when it was taken.
bool SendDDECommand(const QString& text);
// Places kForm from "zqLeft" and "zqTop" (or centred when they lie off the
// screen) and writes both back.
void PlaceMainWindow();

enum class CustomPicture { Icon, Logo };
// Loads the custom icon (ImagekFormMyICO) or logo (ImagekFormMyPic) from
// the file.
void SetCustomPicture(CustomPicture which, const QString& path);

}  // namespace tolvanix
