#include "dialogs/part_dialog.h"

namespace tolvanix {

platform::forms::FormHolder<LForm> lForm;

// Will lay out the dialog; comes with the dialogs. Nothing in this build
// opens it yet.
LForm::LForm() : Form("lForm") {}

}  // namespace tolvanix
