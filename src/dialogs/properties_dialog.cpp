#include "dialogs/properties_dialog.h"

namespace tolvanix {

platform::forms::FormHolder<AForm> aForm;

// Will lay out the dialog; comes with the dialogs. Nothing in this build
// opens it yet.
AForm::AForm() : Form("aForm") {}

}  // namespace tolvanix
