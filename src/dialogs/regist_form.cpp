#include "dialogs/regist_form.h"

#include "mainwindow/popup_menu.h"

namespace tolvanix {

platform::forms::FormHolder<RForm> rForm;

// Will lay out the dialog; comes with the dialogs. Nothing in this build
// opens it yet. The pop-up menu's items are made with the form and go with it.
RForm::RForm() : Form("rForm"), popup_(std::make_unique<ZqMenu>(this)) {}

RForm::~RForm() = default;

}  // namespace tolvanix
