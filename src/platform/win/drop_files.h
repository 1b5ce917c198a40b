// Files dropped on a window. A window that accepts files (DragAcceptFiles)
// gets WM_DROPFILES with a drop handle in wParam when local files are
// dropped on it; the paths are read from the handle, which the receiver
// releases with DragFinish (the toolkit releases it when the message reaches
// the default procedure). Only local files are listed; a drop of nothing
// but remote URLs raises no message. UI thread only.
#pragma once

#include <QString>
#include <QStringList>

#include "platform/win/messages.h"

namespace tolvanix::platform {

inline constexpr Uint kDragQueryCount = 0xFFFFFFFFu;

bool DragAcceptFiles(Hwnd h, bool accept);
bool AcceptsFiles(Hwnd h);
// index kDragQueryCount: the number of files. Otherwise the path of file
// `index` into *path and its length in characters; 0 when there is none.
Uint DragQueryFile(Hdrop drop, Uint index, QString* path);
// Where the drop happened, in the window's client pixels.
bool DragQueryPoint(Hdrop drop, Point* p);
void DragFinish(Hdrop drop);

// Makes a drop handle (what a real drop does; tests use it to send drops).
Hdrop MakeDrop(const QStringList& paths, Point where = {});
// Number of drop handles not yet finished (for leak checks).
int OpenDropCount();

}  // namespace tolvanix::platform
