// The about box bForm.
#pragma once

#include "platform/forms/form.h"
#include "platform/forms/menu.h"

namespace tolvanix {

class BForm : public platform::forms::Form {
  public:
    BForm();

    // The play-list menu this form hosts; used only as a pop-up at the
    // pointer (mainwindow/play_list_menu.cpp).
    platform::forms::Menu ListMenu{this, "ListMenu", "ListMenu"};
    platform::forms::Menu ListInsert{&ListMenu, "ListInsert", QStringLiteral("插入(&I)...")};
    platform::forms::Menu ListAppend{&ListMenu, "ListAppend", QStringLiteral("添加(&A)...")};
    platform::forms::Menu JG1{&ListMenu, "JG1", "-"};
    platform::forms::Menu ListRemove{&ListMenu, "ListRemove", QStringLiteral("删除(&R)")};
    platform::forms::Menu JG2{&ListMenu, "JG2", "-"};
    platform::forms::Menu ListEmpty{&ListMenu, "ListEmpty", QStringLiteral("清空(&E)")};
    // Pops the play-list menu up at the pointer.
    void List_Menu();

  private:
    void DesignListMenu();
};

extern platform::forms::FormHolder<BForm> bForm;

}  // namespace tolvanix
