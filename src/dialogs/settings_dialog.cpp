#include "dialogs/settings_dialog.h"

namespace tolvanix {

platform::forms::FormHolder<SForm> sForm;

// Will lay out the dialog; comes with the dialogs. Nothing in this build
// opens it yet.
SForm::SForm() : Form("sForm") {}

}  // namespace tolvanix
