#include "dialogs/associations_dialog.h"

namespace tolvanix {

platform::forms::FormHolder<CForm> cForm;

// Will lay out the dialog; comes with the dialogs. Nothing in this build
// opens it yet.
CForm::CForm() : Form("cForm") {}

}  // namespace tolvanix
