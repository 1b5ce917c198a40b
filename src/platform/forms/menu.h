// Menus of a form: a tree of items with caption, check mark, enabled and
// visible state; a caption of "-" makes a separator. A top-level menu of a
// form is not shown in a menu bar here: the player uses its top-level menus
// only as pop-ups (Form::PopupMenu). Items of a menu array are loaded at run
// time with ControlArray<Menu>::Load and sit after the array's last item.
// A click runs onClick behind the barrier. UI thread only.
#pragma once

#include <QPoint>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenu;

namespace tolvanix::platform::forms {

class Form;

class Menu {
  public:
    // A top-level menu of the form.
    Menu(Form* form, const QString& name, const QString& caption, std::int16_t index = -1);
    // An item of parent's submenu; after: insert after that sibling (null:
    // at the end).
    Menu(Menu* parent, const QString& name, const QString& caption, std::int16_t index = -1,
         const Menu* after = nullptr);
    ~Menu();
    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;

    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    bool Checked() const { return checked_; }
    void SetChecked(bool on);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool on);
    bool Visible() const { return visible_; }
    void SetVisible(bool on);
    bool IsSeparator() const { return caption_ == QLatin1String("-"); }

    const QString& Name() const { return name_; }
    std::int16_t Index() const { return index_; }
    Menu* ParentMenu() const { return parent_; }
    Form* OwnerForm() const { return form_; }
    const std::vector<Menu*>& Items() const { return items_; }

    // Shows the items of this menu as a pop-up at `at` (screen pixels);
    // returns when it closes. A chosen item's Click has run by then.
    void Popup(QPoint at);
    // What a click on the item does.
    void PerformClick();

    // The Qt objects (tests pick items through them).
    QAction* action() const { return action_; }
    QMenu* SubMenu() const { return submenu_.get(); }

    std::function<void()> onClick;

  private:
    QMenu* EnsureSubMenu();
    void Apply();

    Form* form_ = nullptr;
    Menu* parent_ = nullptr;
    QString name_;
    std::int16_t index_;
    QString caption_;
    bool checked_ = false;
    bool enabled_ = true;
    bool visible_ = true;
    QAction* action_ = nullptr;  // owned by parent's submenu, or by this
    std::unique_ptr<QAction> ownAction_;
    std::unique_ptr<QMenu> submenu_;
    std::vector<Menu*> items_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::weak_ptr<bool> parentAlive_;
    std::weak_ptr<bool> formAlive_;
};

}  // namespace tolvanix::platform::forms
