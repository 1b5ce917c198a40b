#include "platform/forms/menu.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMouseEvent>
#include <algorithm>

#include "platform/forms/form.h"
#include "platform/win/guard.h"

namespace tolvanix::platform::forms {

namespace {
QString Place(const Menu& m) {
    QString n = m.Name();
    if (m.Index() >= 0) n += QStringLiteral("(%1)").arg(m.Index());
    return n + QStringLiteral("_Click");
}

// A pop-up menu's items answer the left button only. The menu opens at the
// pointer, its first item just below and right of it, on the release of
// the right button: Qt would take a second quick right click (a bouncing
// button, an impatient user) as a pick of the item under it. Other buttons
// outside the menu still close it.
class LeftButtonOnly : public QObject {
  public:
    bool eventFilter(QObject* watched, QEvent* e) override {
        switch (e->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick: {
                auto* menu = qobject_cast<QMenu*>(watched);
                const auto* me = static_cast<QMouseEvent*>(e);
                return menu != nullptr && me->button() != Qt::LeftButton &&
                       menu->rect().contains(me->position().toPoint());
            }
            default:
                return false;
        }
    }
};
}  // namespace

Menu::Menu(Form* form, const QString& name, const QString& caption, std::int16_t index)
    : form_(form), name_(name), index_(index), caption_(caption) {
    ownAction_ = std::make_unique<QAction>();
    action_ = ownAction_.get();
    QObject::connect(action_, &QAction::triggered, [this] { PerformClick(); });
    if (form_ != nullptr) {
        formAlive_ = form_->AliveToken();
        form_->AddMenu(this);
    }
    Apply();
}

Menu::Menu(Menu* parent, const QString& name, const QString& caption, std::int16_t index, const Menu* after)
    : form_(parent->form_), parent_(parent), name_(name), index_(index), caption_(caption) {
    parentAlive_ = parent->alive_;
    QMenu* host = parent->EnsureSubMenu();
    action_ = new QAction(host);
    QObject::connect(action_, &QAction::triggered, [this] { PerformClick(); });
    QAction* before = nullptr;
    auto& siblings = parent->items_;
    auto pos = siblings.end();
    if (after != nullptr) {
        // Looked for from the end: items are mostly added after the last
        // one of their array, near the end of the menu.
        const QList<QAction*> actions = host->actions();
        const qsizetype i = actions.lastIndexOf(after->action_);
        if (i >= 0 && i + 1 < actions.size()) before = actions[i + 1];
        const auto found = std::find(siblings.rbegin(), siblings.rend(), after);
        if (found != siblings.rend()) pos = found.base();
    }
    host->insertAction(before, action_);
    siblings.insert(pos, this);
    Apply();
}

Menu::~Menu() {
    if (parent_ != nullptr && !parentAlive_.expired()) {
        auto& siblings = parent_->items_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        delete action_;  // owned by the parent's submenu, which lives on
    }
    if (parent_ == nullptr && form_ != nullptr && !formAlive_.expired()) form_->RemoveMenu(this);
}

QMenu* Menu::EnsureSubMenu() {
    if (!submenu_) {
        submenu_ = std::make_unique<QMenu>();
        submenu_->setObjectName(name_);
        action_->setMenu(submenu_.get());
    }
    return submenu_.get();
}

void Menu::Apply() {
    if (action_ == nullptr) return;
    action_->setSeparator(IsSeparator());
    action_->setText(IsSeparator() ? QString() : caption_);
    action_->setCheckable(checked_);
    action_->setChecked(checked_);
    action_->setEnabled(enabled_);
    action_->setVisible(visible_);
    action_->setObjectName(index_ >= 0 ? QStringLiteral("%1(%2)").arg(name_).arg(index_) : name_);
}

void Menu::SetCaption(const QString& caption) {
    caption_ = caption;
    Apply();
}

void Menu::SetChecked(bool on) {
    checked_ = on;
    Apply();
}

void Menu::SetEnabled(bool on) {
    enabled_ = on;
    Apply();
}

void Menu::SetVisible(bool on) {
    visible_ = on;
    Apply();
}

void Menu::PerformClick() {
    if (!enabled_ || IsSeparator() || !onClick) return;
    const auto handler = onClick;  // the handler may unload this item
    RunGuarded(Place(*this), handler);
}

void Menu::Popup(QPoint at) {
    QMenu* m = EnsureSubMenu();
    // Submenus included: the filter sees every menu while this one is up.
    LeftButtonOnly filter;
    QCoreApplication::instance()->installEventFilter(&filter);
    // Activate through triggered(): the item's click runs inside exec.
    m->exec(at);
    QCoreApplication::instance()->removeEventFilter(&filter);
}

}  // namespace tolvanix::platform::forms
