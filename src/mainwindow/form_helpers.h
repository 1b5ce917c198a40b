// Small routines of the main window that other parts use: topmost on and
// off, the modal dialog and file dialog wrappers, the dialogs' openers, the
// help file, and picture loading for the custom icon and logo.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

#include "platform/forms/common_dialog.h"
#include "platform/forms/form.h"

namespace tolvanix {

// Places the form topmost (flag True) or not topmost (any other value)
// without moving or sizing it, and shows it; failures ignored.
void SetFormTopmost(platform::forms::Form& form, std::int16_t flag);

// True when the pointer is over the form's window or one of its children.
bool IsCursorOverForm(platform::forms::Form& form);
// kForm and vForm take no input while a dialog is up, and again afterwards.
void DisableMainForms();
void EnableMainForms();
// The always-on-top command.
void ToggleTopmost();
// Shows the dialog modally, owned by the active main window, with both
// windows disabled and the play modes parked around it. When neither main
// window is active nothing is shown; the windows and the modes come back
// all the same.
void ShowModalDialog(platform::forms::Form& dialog);
// The same for a dialog that fills its fields as it loads: it is made and
// loaded only once it is known to be shown, so each showing loads anew.
void ShowModalDialog(const std::function<platform::forms::Form&()>& makeDialog);
template <class T>
void ShowModalDialogOf(platform::forms::FormHolder<T>& holder) {
    ShowModalDialog([&holder]() -> platform::forms::Form& { return *holder; });
}
// Shows the file dialog the request describes as every opener of one does:
// both main windows disabled while it is up, and with PlayModes::Parked the
// play modes parked too. When it returns, whatever the answer, no common
// dialog is up any more, the main window and a shown video window are
// repainted, the modes come back and both windows are enabled again. A
// dialog that fails answers that nothing was chosen.
enum class FileDialogKind { Open, Save };
enum class PlayModes { Kept, Parked };
platform::forms::FileDialogAnswer ShowModalFileDialog(const platform::forms::FileDialogRequest& request,
                                                      FileDialogKind kind, PlayModes modes);
// The openers of the dialogs and the help file.
void ShowMediaProperties();
void ShowSetupDialog();
void ShowConnectDialog();
void ShowExtendDialog();
void ShowRegistDialog();
void ShowAboutDialog();
void ShowHelp();

// Hands a document to the desktop: xdg-open from the system's own folders
// (never looked up in PATH), started with the path as its one argument and
// not waited for. False when there is none or it does not start.
bool OpenDocument(const QString& path);
// The way the help hands its file on: OpenDocument, or what a test puts in
// its place; an empty function brings OpenDocument back.
using DocumentOpener = std::function<bool(const QString& path)>;
void SetDocumentOpener(DocumentOpener opener);

// Handle of the file loaded as a 16 x 16 icon; 0 when it is no icon file
// or does not load.
std::int32_t LoadIcon16(const QString& path);
// Handle of the file loaded as a picture; 0 when it does not load.
std::int32_t LoadPictureHandle(const QString& path);

}  // namespace tolvanix
