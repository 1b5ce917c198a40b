#include "dialogs/regist_form.h"

namespace tolvanix {

platform::forms::FormHolder<RForm> rForm;

// Will lay out the dialog; comes with the dialogs. Nothing in this build
// opens it yet.
RForm::RForm() : Form("rForm") {}

// The pop-up menu comes with the menus and keys.
void RForm::zqMenu_Click() {}
void RForm::zqControlMenu() {}

}  // namespace tolvanix
