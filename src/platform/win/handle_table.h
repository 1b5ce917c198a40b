// The handle table: opaque positive ids for live widgets and menus.
//
// A handle is made the first time an object is asked for one and lives as
// long as the object; it is never reused within a run. Asking a handle of
// a destroyed object answers null: no call through a dead handle touches
// freed memory. UI thread only; nothing here blocks.
#pragma once

#include <QString>

#include "platform/win/window_handle.h"

class QObject;
class QWidget;
class QMenu;

namespace tolvanix::platform {

// The handle of obj, made on first use; 0 for null.
Hwnd HandleOf(QObject* obj);
// The handle obj already has, 0 when it has none (does not make one).
Hwnd ExistingHandleOf(const QObject* obj);
// The live object behind h, or null (0, unknown or destroyed).
QObject* ObjectOf(Hwnd h);
QWidget* WidgetOf(Hwnd h);
QMenu* MenuOf(Hwnd h);
// True while h names a live widget.
bool IsWindow(Hwnd h);

// Window class names, answered by GetClassName and matched by FindWindowEx.
// A widget without one reports the Qt class name of the widget.
void SetWindowClassName(Hwnd h, const QString& className);
QString GetClassName(Hwnd h);

}  // namespace tolvanix::platform
