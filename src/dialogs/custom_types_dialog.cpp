#include "dialogs/custom_types_dialog.h"

namespace tolvanix {

platform::forms::FormHolder<EForm> eForm;

// Will lay out the dialog; comes with the dialogs. Nothing in this build
// opens it yet.
EForm::EForm() : Form("eForm") {}

}  // namespace tolvanix
