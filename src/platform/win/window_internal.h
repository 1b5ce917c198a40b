// Shared between the files of the window layer; not for the player.
#pragma once

#include <QPoint>
#include <QPointer>
#include <QString>
#include <climits>
#include <vector>

#include "platform/win/window_proc.h"

class QEvent;

namespace tolvanix::platform::detail {

struct WindowEntry {
    QPointer<QObject> object;
    std::vector<WndProcId> chain{kDefaultWndProcId};  // back() is current
    DefaultHandler defaultHandler;
    QString className;
    bool acceptsFiles = false;
    bool translating = false;             // the message translator is installed
    std::int32_t style = 0;               // GWL_STYLE as last written
    bool styleWritten = false;            // false: the style is read from the widget's frame
    QPoint lastSetPos{INT_MIN, INT_MIN};  // where the toolkit last moved it
};

// The entry of a live window, null otherwise. The pointer is valid until the
// next call that may destroy or create a window.
WindowEntry* EntryOf(Hwnd h);

// Installs the translator of Qt events into messages (message_events.cpp).
void InstallMessageTranslator(QObject* widget);

// Keeps the native windows of the widget's siblings stacked as the forms
// order them whenever it gets one (window_services.cpp).
void KeepNativeStacking(QWidget* widget);

// True when a style without WS_CAPTION was written for the window: its
// maximized state covers the whole screen.
bool IsCaptionless(Hwnd h);

// Default actions that need the window services (window_services.cpp,
// system_menu.cpp, caption_drag.cpp).
LResult DefaultSysCommand(Hwnd h, WParam command, LParam l);
// buttonHeld: ends when the left button comes up; otherwise on a click.
LResult BeginCaptionDrag(Hwnd h, bool buttonHeld);
bool ShowSystemMenuAt(Hwnd h, int x, int y);

// While > 0 the toolkit itself is acting on a window (a default action):
// the Qt events that this causes are not raised as messages again.
int& ToolkitActionDepth();
struct ToolkitAction {
    ToolkitAction() { ++ToolkitActionDepth(); }
    ~ToolkitAction() { --ToolkitActionDepth(); }
    ToolkitAction(const ToolkitAction&) = delete;
    ToolkitAction& operator=(const ToolkitAction&) = delete;
};

// The widget that a mouse event is being handed on to (HandOnMouseEvent),
// or nullptr: its copy is a message of its own, not a repeat of the event
// that its child saw.
QObject*& HandOnReceiver();

}  // namespace tolvanix::platform::detail
