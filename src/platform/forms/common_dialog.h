// The open and save dialogs: Qt's own (non-native) file dialog, so that it
// behaves the same on every desktop and tests can answer it.
//
// Filters match case-insensitively (Linux names are case-sensitive, the
// player's types are not); the filter index is 1-based as the forms count
// it; the dialog starts in the initial folder, carries the title and the
// OK caption asked for and is centred on the screen when it comes up. While
// it is up ActiveFileDialog() answers its window handle and onInit has run
// with it (what a dialog hook does when the dialog starts).
//
// Both calls block in the dialog's own loop (timers keep firing) and
// answer what the user chose. UI thread only.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "platform/win/window_handle.h"

class QFileDialog;

namespace tolvanix::platform::forms {

struct FileFilter {
    QString description;  // shown as it stands
    QString patterns;     // "*.mp3;*.avi"
};

struct FileDialogRequest {
    QString title;
    std::vector<FileFilter> filters;
    int filterIndex = 1;
    QString initialFolder;
    QString fileName;              // the name offered at first (save dialogs)
    QString okCaption;             // empty: the dialog's own caption
    QString defaultExt;            // save: appended when the typed name has no extension
    bool confirmOverwrite = true;  // save: ask before an existing file is replaced
    bool multiSelect = false;
    bool centre = true;
    Hwnd owner = 0;
    std::function<void(Hwnd dialog)> onInit;
};

struct FileDialogAnswer {
    bool ok = false;
    QStringList files;    // absolute paths; one unless multiSelect
    int filterIndex = 0;  // the filter in force when it closed (1-based)
};

FileDialogAnswer ShowOpenFileDialog(const FileDialogRequest& request);
FileDialogAnswer ShowSaveFileDialog(const FileDialogRequest& request);

// The window of the file dialog that is up, 0 when none is.
Hwnd ActiveFileDialog();
// Gives the OK button of the file dialog whose window is h the caption;
// false when h is no file dialog.
bool SetFileDialogOkCaption(Hwnd h, const QString& caption);

// Tests: called with the dialog once it is up, to answer it (select files,
// accept or reject). An empty function removes the script.
void SetFileDialogScript(std::function<void(QFileDialog*)> script);

}  // namespace tolvanix::platform::forms
