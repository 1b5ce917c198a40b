// The about box bForm "关于": the program's icon, its name, the version
// line, the month of the build and a credit line; OK, Enter or Esc close it.
// The form also hosts the play-list panel's pop-up menu.
#pragma once

#include <QString>

#include "dialogs/dialog_frame.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"
#include "platform/forms/menu.h"

namespace tolvanix {

// The version line: the version text with its first upper-case "V" (and only
// that one) replaced by "版本：".
QString VersionLine(const QString& version);

class BForm : public DialogFrame {
  public:
    BForm();

    platform::forms::Image Image1{this, "Image1"};
    platform::forms::Label Lab1{this, "Lab1"};
    platform::forms::Label Lab2{this, "Lab2"};
    platform::forms::Label Lab3{this, "Lab3"};
    platform::forms::Label Lab4{this, "Lab4"};
    platform::forms::CommandButton Comm1{this, "Comm1"};  // "确定", Enter
    platform::forms::CommandButton Comm2{this, "Comm2"};  // "取消", reached by Esc only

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
    void Design();
    void Form_Load();
    void DesignListMenu();
};

extern platform::forms::FormHolder<BForm> bForm;

}  // namespace tolvanix
