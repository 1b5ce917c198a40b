// The frame all modal dialogs of the player share: a fixed dialog border
// with a caption and a close box only, not in the task bar, centred on the
// screen when shown, the teal background and the 10.5-point "宋体" of the
// dialogs, and the activation step (the dialog records its window in
// gDialogWnd and comes up topmost when the player is kept on top).
//
// How a dialog uses it:
//
//   class GForm : public DialogFrame {
//     public:
//       GForm() : DialogFrame("gForm", u"转到", 3720, 2295) {  // client area, twips
//           ...place the controls; they take the frame's font...
//           Comm1.SetDefault(true);                           // Enter
//           Comm2.SetCancel(true);                            // Esc
//           onLoad = [this] { Form_Load(); SubclassTextBoxes({&Text1, &Text2, &Text3}); };
//       }
//       TextBox Text1{this, "Text1"};
//       ...
//   };
//
// The frame owns onActivate and onUnload (it gives the boxes back there); a
// dialog that needs its own Unload step sets onDialogUnload. Close a dialog
// with Unload(): it is made anew at its next opening. The openers
// (mainwindow/form_helpers.h) show it modally over the active main window.
// UI thread only.
#pragma once

#include <QString>

#include <functional>
#include <initializer_list>
#include <vector>

#include "platform/forms/controls.h"
#include "platform/forms/form.h"

namespace tolvanix {

// The look of the dialogs.
inline constexpr std::int32_t kDialogBackColor = platform::forms::RGB(0, 128, 128);
inline constexpr float kDialogFontSize = 10.5f;
// The toolkit's default size, which a control takes where its design names
// none (its place is then its 9-point caption's width).
inline constexpr float kDefaultFontSize = 9.0f;
inline constexpr char16_t kDialogFontName[] = u"宋体";

class DialogFrame : public platform::forms::Form {
  public:
    // The client area is clientWidth x clientHeight twips.
    DialogFrame(const QString& name, const char16_t* caption, float clientWidth, float clientHeight);

    // Every activation: the dialog becomes gDialogWnd; topmost while the
    // player is kept on top.
    void Form_Activate();

    // Run after the frame has given the text boxes back, in Unload.
    std::function<void()> onDialogUnload;

    // The boxes given TextBoxWndProc, in order; empty when none.
    const std::vector<platform::forms::TextBox*>& SubclassedBoxes() const { return boxes_; }

  protected:
    // How the slot gTextOldWndProc is filled: with the procedure of the first
    // box read before any is replaced, or with what each replacement returns.
    enum class OldProcFrom { FirstBox, EachReplacement };
    // Load: gives each box TextBoxWndProc (a double click selects the whole
    // text, nothing can be pasted). A failing box ends the subclassing.
    void SubclassTextBoxes(std::initializer_list<platform::forms::TextBox*> boxes,
                           OldProcFrom from = OldProcFrom::FirstBox);
    // Unload: the boxes get the procedure in gTextOldWndProc back, in order;
    // a failure ends the giving back, the rest keep the replacement until
    // they go with the dialog.
    void GiveBackTextBoxes();

  private:
    std::vector<platform::forms::TextBox*> boxes_;
};

// A control in the dialogs' font at the size its design gives it, or, where
// its caption would be cut there, at the largest smaller size at which it
// shows whole (sample: the widest text a caption set later will hold).
// Answers the size taken. Place the control and give it its caption first.
float UseDialogFont(platform::forms::Control& control, float points = kDialogFontSize,
                    const QString& sample = QString());

}  // namespace tolvanix
