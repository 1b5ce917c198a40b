// The file associations dialog cForm "关联文件": one box per built-in type,
// coloured by whether the type is associated with the installed player, and
// four buttons that associate or release the ticked types or all of them.
// Without an installed player only Esc (or the close box) does anything.
#pragma once

#include <array>

#include "dialogs/dialog_frame.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"

namespace tolvanix {

class CForm : public DialogFrame {
  public:
    CForm();

    platform::forms::Shape Shape1{this, "Shape1"};
    // Check1 to Check16: the types of icon index 1 to 16.
    std::array<platform::forms::CheckBox, 16> Checks{{
        {this, "Check1"},
        {this, "Check2"},
        {this, "Check3"},
        {this, "Check4"},
        {this, "Check5"},
        {this, "Check6"},
        {this, "Check7"},
        {this, "Check8"},
        {this, "Check9"},
        {this, "Check10"},
        {this, "Check11"},
        {this, "Check12"},
        {this, "Check13"},
        {this, "Check14"},
        {this, "Check15"},
        {this, "Check16"},
    }};
    platform::forms::CommandButton Comm1{this, "Comm1"};  // "关联选择类型"
    platform::forms::CommandButton Comm2{this, "Comm2"};  // "注销选择类型"
    platform::forms::CommandButton Comm3{this, "Comm3"};  // "关联所有类型"
    platform::forms::CommandButton Comm4{this, "Comm4"};  // "注销所有类型"
    platform::forms::CommandButton Comm5{this, "Comm5"};  // "取  消", reached by Esc only

    // The box of icon index 1 to 16.
    platform::forms::CheckBox& Check(int iconIndex) { return Checks.at(static_cast<size_t>(iconIndex - 1)); }

  private:
    void Design();
    void Form_Load();
    // Associates (or releases) the ticked types, or all, then closes.
    void ConnectTypes(bool tickedOnly);
    void DisconnectTypes(bool tickedOnly);
};

extern platform::forms::FormHolder<CForm> cForm;

}  // namespace tolvanix
