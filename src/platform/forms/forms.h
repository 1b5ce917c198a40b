// VB-style forms and controls over Qt Widgets.
//
// How a player form is declared: a class deriving from Form, its controls
// as members (made in declaration order, on `this` or on a picture box),
// its design values set in the constructor, its handlers wired there, and
// one lazy global reference that makes and loads it on first use.
//
//   class MainForm : public Form {
//   public:
//       MainForm() : Form("kForm") {
//           SetBorderStyle(vbBSNone);         // set the form's own font before
//           SetFontSize(10.5f);               // its controls: they copy it
//           Move(0, 0, 5520, 600);            // twips
//           SetKeyPreview(true);
//           LabPlayInfo.Move(120, 90, 3000, 255);
//           LabPlayInfo.SetBackStyle(0);
//           CommPlay.SetCaption("播放");
//           CommPlay.onClick = [this] { CommPlay_Click(); };
//           TimerUpdatePlayInfo.SetInterval(200);
//           TimerUpdatePlayInfo.onTimer = [this] { TimerUpdatePlayInfo_Timer(); };
//           LabCtlButton.Design(0, &PicPlayFace, "LabCtlButton");
//           LabCtlButton.Wire([this](Label& b, std::int16_t i) {
//               b.onMouseDown = [this, i](std::int16_t btn, std::int16_t sh, float x, float y) {
//                   LabCtlButton_MouseDown(i, btn, sh, x, y);
//               };
//           });
//           onLoad = [this] { Form_Load(); };
//           onQueryUnload = [this](std::int16_t& cancel, std::int16_t mode) { Form_QueryUnload(cancel, mode);
//           };
//       }
//       PictureBox PicPlayFace{this, "PicPlayFace"};
//       Label LabPlayInfo{&PicPlayFace, "LabPlayInfo"};
//       CommandButton CommPlay{this, "CommPlay"};
//       ListBox ListMyRecentFile{this, "ListMyRecentFile"};
//       Timer TimerUpdatePlayInfo{this, "TimerUpdatePlayInfo"};
//       ControlArray<Label> LabCtlButton;
//   private:
//       void Form_Load();
//       ...
//   };
//
//   // one per form, in the player (mainwindow/main_form.cpp):
//   FormHolder<MainForm>& kForm() { static FormHolder<MainForm> f; return f; }
//   kForm()->LabPlayInfo.SetCaption("正在播放 " + name);   // loads kForm on first use
//   kForm()->Show();
//   kForm().IsLoaded();                                     // without loading it
//   kForm().Unload();                                       // QueryUnload, Unload, freed later
//
// Pop-up menus: a top-level Menu of a form with items made on it (caption
// "-" for a separator); form.PopupMenu(menu) shows it at the pointer and
// returns after the chosen item's onClick. Timers: SetInterval, SetEnabled,
// onTimer (Tick() fires one at once). Modal dialogs: dlg->Show(vbModal,
// &*kForm) returns when the dialog hides or unloads. File dialogs:
// ShowOpenFileDialog / ShowSaveFileDialog (common_dialog.h).
//
// Rules: never use the global reference inside the form's constructor (the
// form is not made yet); use it freely from Load on. Every handler runs
// behind the barrier. Geometry is in the container's units (twips unless
// SetScaleMode(ScaleMode::kPixels)); colours are VB RGB values.
// The window procedures (platform/win) see every control's window: hWnd().
#pragma once

#include "platform/forms/common_dialog.h"
#include "platform/forms/control.h"
#include "platform/forms/control_array.h"
#include "platform/forms/controls.h"
#include "platform/forms/errors.h"
#include "platform/forms/form.h"
#include "platform/forms/menu.h"
#include "platform/forms/picture.h"
#include "platform/forms/timer.h"
#include "platform/forms/units.h"
