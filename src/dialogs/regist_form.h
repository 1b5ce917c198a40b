// The decoder registration dialog, which also holds the pop-up menu rForm.
#pragma once

#include <memory>

#include "platform/forms/form.h"

namespace tolvanix {

struct ZqMenu;

class RForm : public platform::forms::Form {
  public:
    RForm();
    ~RForm() override;

    // The right-button protocol of every surface that offers the pop-up
    // menu: prepare on button down, show at the pointer on button up.
    void zqMenu_Click();
    void zqControlMenu();

    // The pop-up menu's items (mainwindow/popup_menu.h).
    ZqMenu& PopupItems() { return *popup_; }

  private:
    std::unique_ptr<ZqMenu> popup_;
};

extern platform::forms::FormHolder<RForm> rForm;

}  // namespace tolvanix
