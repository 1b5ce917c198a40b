// The decoder registration dialog rForm "注册滤镜", which also hosts the
// pop-up menu: the form is loaded, unseen, as soon as the menu is first
// needed, and its load decides then whether the registration controls are
// enabled. Closing the dialog unloads the form; the menu's next use loads it
// again.
#pragma once

#include <memory>

#include "dialogs/dialog_frame.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"

namespace tolvanix {

struct ZqMenu;

// The failure lines of the three packs.
inline constexpr char16_t kFFDShowIncomplete[] = u"FFDShow解码文件不完整，请卸载后重新安装。";
inline constexpr char16_t kHaaliIncomplete[] = u"Haali解码文件不完整，请卸载后重新安装。";
inline constexpr char16_t kRealIncomplete[] = u"Real解码文件不完整，请卸载后重新安装。";

class RForm : public DialogFrame {
  public:
    RForm();
    ~RForm() override;

    // The right-button protocol of every surface that offers the pop-up
    // menu: prepare on button down, show at the pointer on button up.
    void zqMenu_Click();
    void zqControlMenu();

    // The pop-up menu's items (mainwindow/popup_menu.h).
    ZqMenu& PopupItems() { return *popup_; }

    platform::forms::CheckBox Check1{this, "Check1"};  // "FFDShow解码器"
    platform::forms::Label Lab1{this, "Lab1"};         // its failure line
    platform::forms::CheckBox Check2{this, "Check2"};  // "Haali解码器"
    platform::forms::Label Lab2{this, "Lab2"};
    platform::forms::CheckBox Check3{this, "Check3"};  // "Real解码器"
    platform::forms::Label Lab3{this, "Lab3"};
    platform::forms::CommandButton Comm1{this, "Comm1"};  // "注册"
    platform::forms::CommandButton Comm2{this, "Comm2"};  // "注销"
    platform::forms::CommandButton Comm3{this, "Comm3"};  // "取消", also Esc
    platform::forms::CommandButton CommGetFocus{this, "CommGetFocus"};

    // Empties and hides the three failure lines.
    void ClearRegistInfo();
    void Register();
    void Unregister();

  private:
    void Design();
    void Form_Load();

    std::unique_ptr<ZqMenu> popup_;
};

extern platform::forms::FormHolder<RForm> rForm;

}  // namespace tolvanix
