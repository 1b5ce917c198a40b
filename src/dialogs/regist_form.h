// The decoder registration dialog, which also holds the pop-up menu rForm.
#pragma once

#include "platform/forms/form.h"

namespace tolvanix {

class RForm : public platform::forms::Form {
  public:
    RForm();

    // The right-button protocol of every surface that offers the pop-up
    // menu: prepare on button down, show at the pointer on button up.
    void zqMenu_Click();
    void zqControlMenu();
};

extern platform::forms::FormHolder<RForm> rForm;

}  // namespace tolvanix
