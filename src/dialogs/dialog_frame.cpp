/*
 * Implements the shared dialog frame. The constructor sets the dialog font, the colour, the
 * border, the caption buttons and the start position, sizes the client area, and takes over
 * onActivate and onUnload. Each activation records the window in gDialogWnd. SubclassTextBoxes,
 * called from a dialog's load step, gives each box TextBoxWndProc and keeps the box in boxes_; on
 * unload, GiveBackTextBoxes restores and empties boxes_ before onDialogUnload runs.
 */
#include "dialogs/dialog_frame.h"

#include "core/playback_state.h"
#include "core/program_settings.h"
#include "core/step_guard.h"
#include "mainwindow/form_helpers.h"
#include "mainwindow/window_procs.h"
#include "platform/forms/caption_fit.h"
#include "platform/win/window_proc.h"

namespace tolvanix {

// The font name is set before fitting, so FitCaptionFont measures with the dialog font; the answer
// is the size it settles on.
float UseDialogFont(platform::forms::Control& control, float points, const QString& sample) {
    control.SetFontName(QString::fromUtf16(kDialogFontName));
    return platform::forms::FitCaptionFont(control, points, sample);
}

DialogFrame::DialogFrame(const QString& name, const char16_t* caption, float clientWidth, float clientHeight)
    : Form(name) {
    // The form's font first: its controls copy it as they are made.
    UseDialogFont(*this);
    SetBackColor(kDialogBackColor);
    SetBorderStyle(platform::forms::vbFixedDialog);
    SetMinButton(false);
    SetMaxButton(false);
    SetShowInTaskbar(false);
    SetStartUpPosition(2);
    SetCaption(QString::fromUtf16(caption));
    // Before the window has a frame its outer size is its client area; the
    // window manager's frame goes around it.
    Move(0, 0, clientWidth, clientHeight);
    onActivate = [this] { Form_Activate(); };
    onUnload = [this](std::int16_t&) {
        GiveBackTextBoxes();
        if (onDialogUnload) onDialogUnload();
    };
}

void DialogFrame::Form_Activate() {
    gDialogWnd = hWnd();
    // Only gTopmost equal to 1 raises the dialog, and activation never clears topmost.
    if (gTopmost == 1) SetFormTopmost(*this, kTrue);
}

void DialogFrame::SubclassTextBoxes(std::initializer_list<platform::forms::TextBox*> boxes,
                                    OldProcFrom from) {
    // Guarded wraps the whole step, and each return inside it only leaves the lambda.
    Guarded([&] {
        if (from == OldProcFrom::FirstBox && boxes.size() > 0) {
            const platform::WndProcId first = platform::GetWindowProc((*boxes.begin())->hWnd());
            // When reading the first box's procedure gives 0, no box is subclassed and
            // gTextOldWndProc keeps its earlier value.
            if (first == 0) return;
            gTextOldWndProc = first;
        }
        for (platform::forms::TextBox* box : boxes) {
            const platform::WndProcId before = platform::SetWindowProc(box->hWnd(), TextBoxWndProc);
            // A failed replacement ends the loop: the boxes before it stay subclassed and
            // recorded, and the failed box is not recorded.
            if (before == 0) return;
            // With EachReplacement, the slot ends up holding what the last successful replacement
            // returned.
            if (from == OldProcFrom::EachReplacement) gTextOldWndProc = before;
            boxes_.push_back(box);
        }
    });
}

void DialogFrame::GiveBackTextBoxes() {
    Guarded([this] {
        for (platform::forms::TextBox* box : boxes_)
            if (platform::SetWindowProcId(box->hWnd(), gTextOldWndProc) == 0) break;
    });
    // boxes_ is cleared even after a failure, so a later unload does not touch those boxes again.
    boxes_.clear();
}

}  // namespace tolvanix
