#include "dialogs/about_box.h"

namespace tolvanix {

platform::forms::FormHolder<BForm> bForm;

// Will lay out the dialog; comes with the dialogs. Nothing in this build
// opens it yet.
BForm::BForm() : Form("bForm") {
    DesignListMenu();
}

}  // namespace tolvanix
