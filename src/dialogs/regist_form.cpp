#include "dialogs/regist_form.h"

namespace tolvanix {

platform::forms::FormHolder<RForm> rForm;

// Will lay out the dialog; comes with the dialogs. Nothing in this build
// opens it yet.
RForm::RForm() : Form("rForm") {}

}  // namespace tolvanix
