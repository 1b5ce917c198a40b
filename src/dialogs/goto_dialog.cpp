#include "dialogs/goto_dialog.h"

namespace tolvanix {

platform::forms::FormHolder<GForm> gForm;

// Will lay out the dialog; comes with the dialogs. Nothing in this build
// opens it yet.
GForm::GForm() : Form("gForm") {}

}  // namespace tolvanix
