// The main window's own window procedures: the main window itself, its face
// and its play-list panel, the Flash player window and the DVD host, and
// the dialogs' text boxes. Each handles a few messages and passes every
// other one on to the procedure the window had before. Also the hook of the
// open and save dialogs and the reading of device notices.
#pragma once

#include <QString>
#include <functional>

#include "platform/win/messages.h"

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

// Runs the action now when no modal dialog or file dialog is up, else as
// soon as the last one has closed and its opener has finished (so that the
// opener's restoring of the play modes comes before, not after, it).
void RunWhenNoDialog(std::function<void()> action);

}  // namespace tolvanix
