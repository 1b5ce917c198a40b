#include "mainwindow/window_procs.h"

#include "mainwindow/main_form.h"
#include "platform/win/window_proc.h"

namespace tolvanix {

// Will keep the window on the screen, run the system-menu commands and act
// on device notices; for now every message goes on unchanged.
LResult MainWndProc(Hwnd h, Uint msg, WParam w, LParam l) {
    return platform::CallWindowProc(gMainOldWndProc, h, msg, w, l);
}

// A file dropped on the face opens; everything else goes on.
LResult FaceWndProc(Hwnd h, Uint msg, WParam w, LParam l) {
    if (msg == platform::WM_DROPFILES) {
        kForm->DropFaceFiles(static_cast<platform::Hdrop>(w));
        return 0;
    }
    return platform::CallWindowProc(gFaceOldWndProc, h, msg, w, l);
}

// Will draw the play-list rows and take files dropped on the list; for now
// every message goes on unchanged.
LResult ListWndProc(Hwnd h, Uint msg, WParam w, LParam l) {
    return platform::CallWindowProc(gListOldWndProc, h, msg, w, l);
}

// Will record the dialog, centre it and name its OK button; comes with the
// window procedures.
void OpenDialogHook(Hwnd) {}

}  // namespace tolvanix
