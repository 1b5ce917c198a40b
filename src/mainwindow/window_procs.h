// The main window's own window procedures: the main window itself, its face
// and its play-list panel, the Flash player window and the DVD host, and
// the dialogs' text boxes. Each handles a few messages and passes every
// other one on to the procedure the window had before. Also the hook of the
// open and save dialogs and the reading of device notices.
#pragma once

#include <QString>
#include <functional>

#include "platform/win/messages.h"
#include "platform/win/window_proc.h"

namespace tolvanix {

namespace platform::forms {
struct FileDialogRequest;
}

using platform::Hwnd;
using platform::LParam;
using platform::LResult;
using platform::Uint;
using platform::WParam;

LResult MainWndProc(Hwnd h, Uint msg, WParam w, LParam l);
LResult FaceWndProc(Hwnd h, Uint msg, WParam w, LParam l);
LResult ListWndProc(Hwnd h, Uint msg, WParam w, LParam l);
// Run by every open and save dialog of the player as it comes up, with the
// dialog's window: records it in gCommonDialogWnd and gives its OK button
// the caption of gOpenDialogKind.
void OpenDialogHook(Hwnd dialog);

// Procedures the Flash host, the DVD host and the dialogs install, with the
// slots where they keep the procedure they replaced (one for every text box
// of the dialogs: only one dialog is up at a time).
extern platform::WndProcId gFlashOldWndProc;
extern platform::WndProcId gDvdOldWndProc;
extern platform::WndProcId gTextOldWndProc;
// The Flash player's window: the Ctrl and Alt keys, the control bar on
// hover, dragging a captionless video window, double click, the pop-up menu.
LResult FlashWndProc(Hwnd h, Uint msg, WParam w, LParam l);
// The DVD host: files dropped on it open.
LResult DvdWndProc(Hwnd h, Uint msg, WParam w, LParam l);
// A dialog's text box: a double click selects all, nothing is pasted.
LResult TextBoxWndProc(Hwnd h, Uint msg, WParam w, LParam l);

// DeviceEvent: the first two characters of a device description; the rest
// is the root of the drive (its mount point with a trailing "/").
inline const QString kDiscArrived = QStringLiteral("+C");
inline const QString kDiscRemoved = QStringLiteral("-C");
inline const QString kDriveArrived = QStringLiteral("+H");
inline const QString kDriveRemoved = QStringLiteral("-H");

// The description of a device notice: event, media or drive, root; empty
// for any other notice (other events, devices, flags, or no root).
QString DescribeDeviceChange(WParam event, LParam record);

// The OK caption of the open dialog for an OpenDialogKind; empty: its own.
QString OpenDialogOkCaption(std::int16_t kind);
// Makes a dialog request the player's: centred on the screen, with
// OpenDialogHook run as the dialog comes up.
void HookOpenDialog(platform::forms::FileDialogRequest& request);

// Runs the action now when no modal dialog or file dialog is up, else when
// the last one has returned to its opener, once the opener has put the play
// modes back and enabled both windows and before it acts on the answer (a
// file the user picked opens after a hand-over that came meanwhile, and
// stays): EnableMainForms runs what waits.
void RunWhenNoDialog(std::function<void()> action);
// What RunWhenNoDialog holds, run now unless a dialog is still up.
void RunActionsAfterDialog();

}  // namespace tolvanix
